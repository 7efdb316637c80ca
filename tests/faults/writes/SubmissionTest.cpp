#include <boost/filesystem/operations.hpp>

#include "sdk/JobQueue.h"
#include "tests/faults/writes/FailingWrites.h"
#include "tests/faults/writes/ProjectCopies.h"
#include "tests/sdk/production/ProductionFixture.h"

namespace quiltmere::production {
namespace {

enum class Tracked { NoTileOrEvery, EveryTile };

/// A saved project with a 3MX production "P" of the reconstruction's tile, not yet submitted. The
/// 3MX production writes scene files of its own and, unlike 3D Tiles and S3M, copies no viewer.
class SubmittingAProduction : public ProductionFixture {
 protected:
  void SetUp() override {
    Open();
    // One tile, since the submission is repeated once for each of its file operations.
    SetTileSize(400);
    ASSERT_EQ(TilesOf(*Add(Type::ThreeMX)).size(), 1U);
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

  test::TempFolder scratch_;
  const Path unsubmitted_ = scratch_ / "unsubmitted";
  const Path site_ = scratch_ / "site";
  const Path copy_ = scratch_ / "copy";
};

TEST_F(SubmittingAProduction, KeepsTrackOfEveryTileOrNoneWhicheverOperationFails) {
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
    ExpectTracked(submitted ? Tracked::EveryTile : Tracked::NoTileOrEvery);
    if (!submitted) {
      EXPECT_TRUE(production->SubmitProductionJob()) << log_.Text();
      ExpectTracked(Tracked::EveryTile);
    }
    log_.Take();
    return reached;
  });
}

}  // namespace
}  // namespace quiltmere::production
