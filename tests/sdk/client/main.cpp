// A client that knows only the installed interface. It makes a project, tells what one holds, or
// runs a survey from photos to tiles in two steps, between which an engine adjusts the block. It
// also moves a survey's project, renames its block, and holds a project open.
//
// A survey's folder holds "input" (the photos, "points.xml", "north.at" and the scans), and gets
// "queue" and "project/Survey.prj".

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <quiltmereSDK/quiltmereSDK.h>

using namespace quiltmereSDK;
namespace fs = boost::filesystem;

namespace {

bool create(Project& project, const fs::path& file) {
  project.SetName(convertUTF8toUTF16(file.stem().string()));
  project.SetProjectDir(file.parent_path());
  const SmartPtr<AeroTriangulation> block = project.CreateAT(L"First");
  return block && project.Save();
}

bool open(Project& project, const fs::path& file) {
  if (std::wstring reason; !project.Load(file, reason)) {
    std::cout << "cannot open: " << convertUTF16toUTF8(reason) << '\n';
    return false;
  }
  return true;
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

bool show(Project& project, const fs::path& file) {
  if (!open(project, file)) return false;
  for (const std::wstring& name : project.GetATNames()) {
    showBlock(*SmartPtr<AeroTriangulation>(project.GetAT(name)));
  }
  const SmartPtr<PointClouds> clouds = project.GetPointClouds();
  std::cout << clouds->GetSize() << " clouds, " << clouds->GetNumPoints() << " points\n";
  return clouds->LoadPoints();
}

fs::path surveyFile(const fs::path& folder) { return folder / "project" / "Survey.prj"; }

bool addControlPoints(AeroTriangulation& block, const fs::path& document) {
  const SmartPtr<ControlPointsManager> manager = block.GetControlPointsManager();
  std::vector<SmartPtr<ControlPoint>> points;
  if (!manager || !manager->ParseControlPoints(convertUTF8toUTF16(document.string()), points)) {
    return false;
  }
  for (const auto& point : points) {
    if (!block.AddControlPoint(point.get())) return false;
  }
  return true;
}

/// Makes the project, with a block of the photos and the control points, and submits its AT job.
bool beginSurvey(Project& project, const fs::path& folder) {
  const fs::path input = folder / "input";
  project.SetName(L"Survey");
  project.SetProjectDir(surveyFile(folder).parent_path());
  project.SetJobDir(folder / "queue");
  const SmartPtr<PhotoGroups> photos = project.GetPhotoGroups();
  photos->AddPhotoByDir(input);
  const SmartPtr<AeroTriangulation> block = project.CreateAT(L"Block");
  if (!block || !addControlPoints(*block, input / "points.xml")) return false;
  block->SetPositioningType(PositioningType::Geographic);
  block->SetAtOptions(SmartPtr<ATOptions>(ATOptions::Create(block.get())).get());
  return block->SumbitATJob() && project.Save();
}

/// Four tiles of 50 m that meet below the middle of the survey.
bool divide(AeroTriangulation& block) {
  const SmartPtr<Reconstruction> reconstruction = Reconstruction::Create(L"Town", &block);
  if (!reconstruction || !block.AddReconstruction(reconstruction.get())) return false;
  const Eigen::Vector3d middle(342370, 4984896, 300);
  reconstruction->SetBoundingBox({middle.array() - 49, middle.array() + 49});
  reconstruction->SetTilingMode(Reconstruction::TilingMode::PlanarGrid);
  reconstruction->SetOriginMode(Reconstruction::OriginMode::Custom);
  reconstruction->SetOrigin(middle);
  reconstruction->SetTileSize(50);
  // Dividing logs lines of its own.
  const std::uint64_t tiles = reconstruction->GetNumberTiles();
  const bool saved = reconstruction->Save();
  std::cout << "reconstruction in " << reconstruction->GetSpatialReference() << ", " << tiles
            << " tiles\nfolder " << reconstruction->GetReconstructionPath().string() << '\n';
  return saved;
}

/// Takes the adjusted block in, imports a block and scans made elsewhere, and divides the block.
bool finishSurvey(Project& project, const fs::path& folder) {
  const fs::path input = folder / "input";
  if (!open(project, surveyFile(folder))) return false;
  const SmartPtr<AeroTriangulation> block = project.GetAT(L"Block");
  double percent = 0;
  if (!block || block->GetATJobStatus(percent) != JobStatus::Completed) return false;
  const SmartPtr<PointClouds> clouds = project.GetPointClouds();
  return project.ImportAT(input / "north.at") &&
         clouds->Import({input / "red.las", input / "plain.e57", input / "chunked.laz"},
                        boost::none, "") &&
         divide(*block) && project.Save();
}

/// Moves the survey's project to "moved" beside it.
bool move(Project& project, const fs::path& folder) {
  if (!open(project, surveyFile(folder))) return false;
  project.SetProjectDir(folder / "moved");
  return project.Save();
}

/// Renames the block "Block" to "Renamed".
bool rename(Project& project, const fs::path& file) {
  if (!open(project, file)) return false;
  const SmartPtr<AeroTriangulation> block = project.GetAT(L"Block");
  if (!block) return false;
  block->SetName(L"Renamed");
  return block->GetName() == L"Renamed" && project.Save();
}

/// Opens the project, and again, after it has read what the project asks of its locks.
bool openTwice(Project& project, const fs::path& file) {
  for (int time = 0; time < 2; ++time) {
    if (!open(project, file)) return false;
  }
  return true;
}

/// Opens the project twice, writes "held" beside it, and keeps it open until its input ends.
bool hold(Project& project, const fs::path& file) {
  if (!openTwice(project, file)) return false;
  std::ofstream(file.parent_path() / "held") << "held\n";
  for (std::string line; std::getline(std::cin, line);) {
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using Command = bool (*)(Project&, const fs::path&);
  const struct {
    const char* name;
    Command run;
  } commands[] = {{"create", create},
                  {"show", show},
                  {"begin-survey", beginSurvey},
                  {"finish-survey", finishSurvey},
                  {"move", move},
                  {"rename", rename},
                  {"open-twice", openTwice},
                  {"hold", hold}};
  for (const auto& command : commands) {
    if (argc == 3 && argv[1] == std::string(command.name)) {
      const SmartPtr<Project> project = Project::Create();
      return command.run(*project, argv[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
    }
  }
  std::cerr << "usage: client create|show|rename|open-twice|hold FILE.prj, or client "
               "begin-survey|finish-survey|move FOLDER\n";
  return EXIT_FAILURE;
}
