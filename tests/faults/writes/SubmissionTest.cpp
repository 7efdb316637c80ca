#include <set>
#include <sstream>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>

#include "sdk/JobQueue.h"
#include "tests/faults/writes/FailingWrites.h"
#include "tests/faults/writes/ProjectCopies.h"
#include "tests/sdk/production/ProductionFixture.h"

namespace quiltmere::production {
namespace {

namespace fs = boost::filesystem;

enum class Tracked { NoTileOrEvery, EveryTile };

/// A format, and the frame of the block that it is produced from.
struct Submission {
  Type type;
  test::SyntheticSurvey::Frame frame;
};

void PrintTo(const Submission& submission, std::ostream* out) {
  *out << static_cast<int>(submission.type)
       << (submission.frame == test::SyntheticSurvey::Frame::Enu ? " local" : "");
}

/// A saved project with a production "P" of the reconstruction's tile, not yet submitted. 3MX
/// writes scene files of its own; 3D Tiles and S3M share the index that engines add their tiles
/// to. A geographic block also gets a viewer, whose copy of the viewer library makes thousands of
/// file operations, so S3M comes from a local block, which has none, and 3D Tiles, which need a
/// place on the earth, as the global tileset, which has no viewer.
class SubmittingAProduction : public ProductionFixture,
                              public testing::WithParamInterface<Submission> {
 protected:
  void SetUp() override {
    Open(GetParam().frame);
    // One tile, since the submission is repeated once for each of its file operations.
    SetTileSize(400);
    ASSERT_EQ(TilesOf(*Add(GetParam().type)).size(), 1U);
    ASSERT_TRUE(project_->Save().Succeeded()) << log_.Text();
    test::copyFolder(folder_.Path(), unsubmitted_);
  }

  static master::Production& ProductionIn(master::Project& project) {
    master::Reconstruction& reconstruction = *project.GetAT(L"Survey")->GetReconstructions().at(0);
    return *reconstruction.GetProductions().at(0);
  }

  /// Compares the tiles' jobs, as a fresh load of the project sees them, with the queue's.
  void ExpectTracked(Tracked tracked) {
    std::map<std::wstring, job::Status> queued;
    ASSERT_TRUE(openJobQueue(site_ / "queue")->GetJobIds(queued, job::kAnyStatus));
    const RefPtr<master::Project> reopened = test::openCopy(site_, copy_);
    ASSERT_TRUE(reopened) << log_.Text();
    std::size_t withJob = 0;
    const master::TileList& tiles = ProductionIn(*reopened).tiles;
    for (const auto& tile : tiles) {
      if (!tile->GetJobId()) continue;
      ++withJob;
      EXPECT_EQ(queued.count(*tile->GetJobId()), 1U) << "the queue lacks a tile's job";
    }
    if (tracked == Tracked::EveryTile || withJob > 0) {
      EXPECT_EQ(withJob, tiles.size()) << "the project keeps the jobs of only some tiles";
    }
  }

  /// The root file that engines enter their tiles in must never be left half written: a failed
  /// submission leaves none or a whole one, a successful one a whole one.
  void ExpectWholeIndex(bool submitted) const {
    const char* name = GetParam().type == Type::CesiumGlobal ? "tileset.json"
                       : GetParam().type == Type::S3M        ? "3dtiles.scp"
                                                             : "Production.3mx";
    const Path index = site_ / fs::relative(output_, folder_.Path()) / name;
    if (!fs::exists(index)) {
      EXPECT_FALSE(submitted) << "a submission that succeeded left no " << name;
      return;
    }
    std::istringstream text(test::readBytes(index));
    Tree document;
    EXPECT_NO_THROW(boost::property_tree::read_json(text, document)) << name << " is damaged";
  }

  test::TempFolder scratch_;
  const Path unsubmitted_ = scratch_ / "unsubmitted";
  const Path site_ = scratch_ / "site";
  const Path copy_ = scratch_ / "copy";
};

TEST_P(SubmittingAProduction, KeepsTrackOfEveryTileOrNoneWhicheverOperationFails) {
  test::failEachFileOperationInTurn([&](std::uint64_t n) {
    boost::filesystem::remove_all(site_);
    test::copyFolder(unsubmitted_, site_);
    const RefPtr<master::Project> project = test::openProject(site_);
    if (!project) throw std::runtime_error(log_.Text());
    project->SetJobDir(site_ / "queue");
    if (!project->Save().Succeeded()) throw std::runtime_error(log_.Text());
    const SmartPtr<sdk::Production> production =
        sdk::wrap<sdk::Production>(&ProductionIn(*project));

    bool submitted = false;
    bool reached = false;
    {
      const test::FailingFileOperation failing(n);
      submitted = production->SubmitProductionJob();
      reached = failing.Reached();
    }
    ExpectWholeIndex(submitted);
    ExpectTracked(submitted ? Tracked::EveryTile : Tracked::NoTileOrEvery);
    if (!submitted) {
      EXPECT_TRUE(production->SubmitProductionJob()) << log_.Text();
      ExpectTracked(Tracked::EveryTile);
    }
    log_.Take();
    return reached;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SubmittingAProduction,
    testing::Values(Submission{Type::ThreeMX, test::SyntheticSurvey::Frame::Ecef},
                    Submission{Type::CesiumGlobal, test::SyntheticSurvey::Frame::Ecef},
                    Submission{Type::S3M, test::SyntheticSurvey::Frame::Enu}));

class SubmittingSeveralTiles : public ProductionFixture {};

// On a disk that fills up on the way, every file operation from some point on fails. Jobs that went
// out stay in the queue, since engines may hold them already, so the project on disk must know
// every one of them before they go.
TEST_F(SubmittingSeveralTiles, LeavesNoJobThatTheProjectDoesNotKnowWhenTheDiskFills) {
  Open();
  // A few tiles, since the submission is repeated once for each of its file operations.
  SetTileSize(250);
  Add(Type::OSGB);
  ASSERT_TRUE(project_->Save().Succeeded());
  const std::size_t tileCount = R().GetProductions().at(0)->tiles.size();
  ASSERT_GT(tileCount, 1u);
  project_ = nullptr;
  std::map<Path, std::string> old;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
    if (fs::is_regular_file(entry.path())) old[entry.path()] = test::readBytes(entry.path());
  }

  std::size_t reportedFailures = 0;
  test::failEachFileOperationInTurn([&](std::uint64_t n) {
    for (const auto& entry : fs::directory_iterator(folder_.Path())) fs::remove_all(entry.path());
    for (const auto& [file, bytes] : old) test::writeBytes(file, bytes);
    Reopen();
    const SmartPtr<sdk::Production> production =
        sdk::wrap<sdk::Production>(R().GetProductions().at(0).get());
    bool succeeded = false;
    bool reached = false;
    {
      const test::FailingFileOperation full(n, test::FailingFileOperation::Later::Fail);
      succeeded = production->SubmitProductionJob();
      reached = full.Reached();
    }
    log_.Take();

    Reopen();
    std::set<std::wstring> known;
    for (const auto& tile : R().GetProductions().at(0)->tiles) {
      if (tile->GetJobId()) known.insert(*tile->GetJobId());
    }
    // The disk may have filled before the queue had all its folders.
    std::set<std::wstring> queued;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
      if (entry.path().extension() == ".work") queued.insert(toWide(entry.path().stem()));
    }
    for (const std::wstring& id : queued) {
      EXPECT_EQ(known.count(id), 1u) << "the queue holds a job that the project does not know";
    }
    if (succeeded) {
      EXPECT_EQ(queued.size(), tileCount);
      EXPECT_EQ(known.size(), tileCount);
    }
    reportedFailures += succeeded ? 0 : 1;
    return reached;
  });
  EXPECT_GT(reportedFailures, 0u);
}

}  // namespace
}  // namespace quiltmere::production
