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
/// file operations, so those two formats come from a local block, which has none.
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
    const char* name = GetParam().type == Type::Cesium ? "3dtiles.json"
                       : GetParam().type == Type::S3M  ? "3dtiles.scp"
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
    // The jobs are out once the submission reports success, even when its block could not be
    // saved: the project still knows them, and its next save records them.
    const bool blockUnsaved = log_.Text().find("their block is not saved") != std::string::npos;
    ExpectTracked(submitted && !blockUnsaved ? Tracked::EveryTile : Tracked::NoTileOrEvery);
    if (!submitted) {
      EXPECT_TRUE(production->SubmitProductionJob()) << log_.Text();
      ExpectTracked(Tracked::EveryTile);
    } else if (blockUnsaved) {
      EXPECT_TRUE(project->Save().Succeeded()) << log_.Text();
      ExpectTracked(Tracked::EveryTile);
    }
    log_.Take();
    return reached;
  });
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SubmittingAProduction,
    testing::Values(Submission{Type::ThreeMX, test::SyntheticSurvey::Frame::Ecef},
                    Submission{Type::Cesium, test::SyntheticSurvey::Frame::Enu},
                    Submission{Type::S3M, test::SyntheticSurvey::Frame::Enu}));

class SubmittingSeveralTiles : public ProductionFixture {};

// Jobs that went out before a failure stay in the queue, since engines may hold them already: the
// block must know every one of them.
TEST_F(SubmittingSeveralTiles, LeavesNoJobThatItsTileDoesNotKnow) {
  Open();
  Add(Type::OSGB);
  ASSERT_TRUE(project_->Save().Succeeded());
  const std::size_t tileCount = R().GetProductions().at(0)->tiles.size();
  project_ = nullptr;
  std::map<Path, std::string> old;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
    if (fs::is_regular_file(entry.path())) old[entry.path()] = test::readBytes(entry.path());
  }

  // Fails each file operation in turn, until the submission makes no more of them.
  std::size_t reportedFailures = 0;
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE(concat("file operation ", n));
    ASSERT_LT(n, 20000u);
    for (const auto& entry : fs::directory_iterator(folder_.Path())) fs::remove_all(entry.path());
    for (const auto& [file, bytes] : old) test::writeBytes(file, bytes);
    Reopen();
    const SmartPtr<sdk::Production> production =
        sdk::wrap<sdk::Production>(R().GetProductions().at(0).get());
    bool succeeded = false;
    bool faultHappened = false;
    {
      const test::FailingFileOperation failing(n);
      succeeded = production->SubmitProductionJob();
      faultHappened = failing.Reached();
    }
    const bool blockSaved = log_.Take().find("block is not saved") == std::string::npos;

    Reopen();
    std::size_t known = 0;
    for (const auto& tile : R().GetProductions().at(0)->tiles) known += tile->GetJobId() ? 1 : 0;
    std::map<std::wstring, job::Status> jobs;
    queue_->GetJobIds(jobs, job::kPlanned);
    if (succeeded) {
      EXPECT_EQ(jobs.size(), tileCount);
    }
    reportedFailures += succeeded ? 0 : 1;
    // The jobs that went out are the tiles', unless the block could not be saved, which is told.
    if (blockSaved) {
      EXPECT_EQ(known, jobs.size());
    }
    if (!faultHappened) break;
  }
  EXPECT_GT(reportedFailures, 0u);
}

}  // namespace
}  // namespace quiltmere::production
