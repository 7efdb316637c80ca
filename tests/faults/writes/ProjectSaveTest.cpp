#include <map>
#include <set>

#include <boost/filesystem/operations.hpp>

#include "foundation/text/TreeText.h"
#include "master/reconstruction/Reconstruction.h"
#include "tests/faults/writes/FailingWrites.h"
#include "tests/faults/writes/ProjectCopies.h"
#include "tests/master/project/ProjectFixture.h"
#include "tests/support/SurveyProject.h"

namespace quiltmere::master {
namespace {

/// What a fresh load reads of each document of a project, by the document's name.
using Documents = std::map<std::string, std::string>;

constexpr char kAbsent[] = "absent";
constexpr char kUnreadable[] = "unreadable";

/// Leaves out what differs between two loads of one state: where it was loaded, and when its
/// blocks were last changed.
void dropIncidental(Tree& node) {
  node.erase("ProjectDir");
  node.erase("LastModifiedTime");
  for (auto& [key, child] : node) dropIncidental(child);
}

template <class Object>
std::string textOf(const char* root, const Object& object) {
  Tree document;
  addTreeValue(document, root, object);
  dropIncidental(document);
  return formatXml(document);
}

/// Loads a copy of the project folder, so that the project itself stays locked and open.
Documents documentsIn(const Path& folder, const Path& copy) {
  const RefPtr<Project> project = test::openCopy(folder, copy);
  if (!project) return {{"project", kUnreadable}};
  Documents documents{{"project", textOf("Project", *project)}};
  for (const auto& block : project->GetATs()) {
    const std::string name = "block " + toUTF8(block->GetName());
    if (!block->Load().Succeeded() || !block->IsLoaded()) {
      documents[name] = kUnreadable;
      continue;
    }
    documents[name] = textOf("AeroTriangulation", *block);
    const auto& tracks = block->GetTracks();
    documents[name + " tracks"] = tracks ? std::to_string(tracks->size()) : kAbsent;
  }
  return documents;
}

std::string documentOf(const Documents& documents, const std::string& name) {
  const auto found = documents.find(name);
  return found == documents.end() ? kAbsent : found->second;
}

/// Every document is as it was before the save, or as the save was to make it.
void expectEachOldOrNew(const Documents& seen, const Documents& old, const Documents& made) {
  std::set<std::string> names;
  for (const Documents* documents : {&seen, &old, &made}) {
    for (const auto& [name, text] : *documents) names.insert(name);
  }
  for (const std::string& name : names) {
    const std::string text = documentOf(seen, name);
    EXPECT_TRUE(text == documentOf(old, name) || text == documentOf(made, name))
        << name << " is neither the old document nor the new one";
  }
}

/// A block's document and its tie points come from one save: both old, or both new.
void expectBlocksWhole(const Documents& seen, const Documents& old, const Documents& made) {
  constexpr std::string_view kTracks = " tracks";
  for (const auto& [name, text] : made) {
    const std::string_view key = name;
    if (key.size() >= kTracks.size() && key.substr(key.size() - kTracks.size()) == kTracks)
      continue;
    const auto both = [&, &name = name](const Documents& documents) {
      return std::make_pair(documentOf(documents, name), documentOf(documents, name + " tracks"));
    };
    EXPECT_TRUE(both(seen) == both(old) || both(seen) == both(made))
        << name << " holds a document and tie points of different saves";
  }
}

/// A change of every kind that a project keeps: of the project, its photos, control points, tie
/// points, point clouds and reconstructions, and a new block.
void changeEveryKind(Project& project) {
  project.SetDescription(L"the second flight");
  AeroTriangulation& survey = *project.GetAT(L"Survey");
  Photo& photo = *survey.GetPhotoGroups()->GetGroups().at(0)->GetPhotos().at(0);
  Pose pose = photo.GetPose();
  pose.center = *pose.center + Eigen::Vector3d(0.5, -0.25, 1);
  photo.SetPose(pose);
  addControlPoint(survey, L"GCP 新", "EPSG:4978", {4.1e6, 0.6e6, 4.8e6}, {0, 1});
  auto tracks = *survey.GetTracks();
  tracks.pop_back();
  survey.SetTracks(tracks);
  addCloud(*survey.GetPointClouds(), "EPSG:32632");
  Reconstruction& reconstruction = *survey.GetReconstructions().at(0);
  Tiling tiling = reconstruction.GetTiling();
  tiling.tileSize = 60;
  reconstruction.SetTiling(tiling);
  survey.AddReconstruction(Reconstruction::Create(L"R2", &survey));
  project.CreateAT(L"Second");
}

class SavingAProject : public testing::Test {
 protected:
  /// The project as it was last saved without failures: a block "Survey" with photos, control
  /// points, tie points, a point cloud and a reconstruction of tiles.
  void SetUp() override {
    const RefPtr<Project> project = Project::Create();
    project->SetName(L"site");
    project->SetProjectDir(saved_);
    test::SyntheticSurvey survey;
    // Small, since the save is repeated once for each of its file operations.
    survey.photosPerStrip = 3;
    survey.strips = 2;
    AeroTriangulation& block = *test::addSurveyBlock(*project, *survey.Build());
    block.SetPointClouds(project->GetPointClouds()->Clone());
    addCloud(*block.GetPointClouds(), "EPSG:4978");
    Reconstruction* reconstruction = Reconstruction::Create(L"R", &block);
    block.AddReconstruction(reconstruction);
    Tiling tiling = reconstruction->GetTiling();
    tiling.mode = TilingMode::PlanarGrid;
    tiling.tileSize = 80;
    reconstruction->SetTiling(tiling);
    ASSERT_TRUE(project->Save().Succeeded()) << log_.Text();
  }

  test::LogCapture log_;
  test::TempFolder folder_;
  const Path saved_ = folder_ / "saved";
  const Path work_ = folder_ / "work";
  const Path copy_ = folder_ / "copy";
};

TEST_F(SavingAProject, LeavesEachDocumentOldOrNewWhicheverOperationFails) {
  const Documents old = documentsIn(saved_, copy_);
  ASSERT_NE(documentOf(old, "block Survey"), kUnreadable);

  test::failEachFileOperationInTurn([&](std::uint64_t n) {
    boost::filesystem::remove_all(work_);
    test::copyFolder(saved_, work_);
    const RefPtr<Project> project = test::openProject(work_);
    if (!project) throw std::runtime_error(log_.Text());
    for (const auto& block : project->GetATs()) block->Load();
    changeEveryKind(*project);

    bool saved = false;
    bool reached = false;
    {
      const test::FailingFileOperation failing(n);
      saved = project->Save().Succeeded();
      reached = failing.Reached();
    }
    const Documents seen = documentsIn(work_, copy_);
    // Saving again, now that the disk works, must write every change that the failure held up.
    EXPECT_TRUE(project->Save().Succeeded()) << log_.Text();
    const Documents made = documentsIn(work_, copy_);
    EXPECT_NE(documentOf(made, "block Second"), kAbsent);
    EXPECT_NE(documentOf(made, "block Survey"), documentOf(old, "block Survey"));
    if (saved) {
      EXPECT_EQ(seen, made) << "the save reported success";
    } else {
      expectEachOldOrNew(seen, old, made);
      expectBlocksWhole(seen, old, made);
    }
    log_.Take();
    return reached;
  });
}

}  // namespace
}  // namespace quiltmere::master
