// A client that knows only the installed interface: it makes a project, or tells what one holds.

#include <cstdlib>
#include <iostream>

#include <quiltmereSDK/quiltmereSDK.h>

using namespace quiltmereSDK;

namespace {

bool create(Project& project, const boost::filesystem::path& file) {
  project.SetName(convertUTF8toUTF16(file.stem().string()));
  project.SetProjectDir(file.parent_path());
  const SmartPtr<AeroTriangulation> block = project.CreateAT(L"First");
  return block && project.Save();
}

void showBlock(AeroTriangulation& block) {
  const SmartPtr<PhotoGroups> groups = block.GetPhotoGroups();
  std::vector<SmartPtr<Photo>> photos;
  for (const auto& group : groups->GetPhotoGroups()) group->GetPhotos(photos);
  int posed = 0;
  for (const auto& photo : photos) posed += photo->IsValidPose();
  std::vector<CalibrationPoint> tracks;
  block.GetTracks(tracks);
  double percent = 0;
  const bool completed = block.GetJobId() && block.GetATJobStatus(percent) == JobStatus::Completed;
  std::cout << "block " << convertUTF16toUTF8(block.GetName()) << ": " << photos.size()
            << " photos, " << posed << " posed, " << tracks.size() << " tracks"
            << (completed ? ", completed\n" : "\n");
}

bool show(Project& project, const boost::filesystem::path& file) {
  if (std::wstring reason; !project.Load(file, reason)) {
    std::cout << "cannot open: " << convertUTF16toUTF8(reason) << '\n';
    return false;
  }
  for (const std::wstring& name : project.GetATNames()) {
    showBlock(*SmartPtr<AeroTriangulation>(project.GetAT(name)));
  }
  const SmartPtr<PointClouds> clouds = project.GetPointClouds();
  std::cout << clouds->GetSize() << " clouds, " << clouds->GetNumPoints() << " points\n";
  return clouds->LoadPoints();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: client create|show FILE.prj\n";
    return EXIT_FAILURE;
  }
  const SmartPtr<Project> project = Project::Create();
  const auto command = argv[1] == std::string("create") ? create : show;
  return command(*project, argv[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
}
