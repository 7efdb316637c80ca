/*
 * Checks how the status of a production is put together from its tiles. The fixture opens a
 * project and keeps two tiles; a test submits them, leaves feedback in the engine's place with
 * Report, and calls Ask, which overwrites percent_ and infos_ for the expectations after it.
 * Report needs the feedback path of a submitted tile, so the submission comes first.
 */
#include <boost/filesystem/operations.hpp>

#include "tests/sdk/production/ProductionFixture.h"

namespace quiltmere::production {
namespace {

using sdk::JobStatus;

/// A production of two tiles.
class ProductionStatus : public ProductionFixture {
 protected:
  ProductionStatus() {
    Open();
    production_ = Add(Type::OSGB);
    tiles_ = TilesOf(*production_);
    // With two tiles, each one is half of the percentage.
    tiles_.resize(2);
    production_->SetTiles(tiles_);
  }

  JobStatus Ask() { return production_->GetProductionJobStatus(percent_, infos_); }

  SmartPtr<sdk::Production> production_;
  std::vector<SmartPtr<sdk::Tile>> tiles_;
  double percent_ = -1;
  std::vector<sdk::TileJobRunningInfo> infos_;
};

TEST_F(ProductionStatus, CombinesTheTiles) {
  EXPECT_EQ(Ask(), JobStatus::Planned);
  EXPECT_THAT(infos_, IsEmpty());
  ASSERT_TRUE(production_->SubmitProductionJob());

  using namespace job;
  // Running counts before failed, and the percentage is the mean of the tiles: (100 + 40) / 2 =
  // 70, (0 + 40) / 2 = 20. A cancelled tile beside a completed one is left out, which gives 100
  // and not 50.
  const struct {
    Status first, second, combined;
    double percent;
  } cases[] = {{kPlanned, kPlanned, kPlanned, 0},        {kCompleted, kRunning, kRunning, 70},
               {kCompleted, kPlanned, kRunning, 50},     {kCancelled, kPlanned, kPlanned, 0},
               {kCancelled, kCancelled, kCancelled, 0},  {kCompleted, kFailed, kFailed, 50},
               {kFailed, kRunning, kRunning, 20},        {kCompleted, kCancelled, kCompleted, 100},
               {kCompleted, kCompleted, kCompleted, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.first, " and ", c.second));
    for (const auto& [tile, status] : {std::pair(tiles_[0], c.first), {tiles_[1], c.second}}) {
      // Completion is remembered on the tile, so the mark of the previous case is cleared before
      // new feedback is left.
      tile->SetCompleted(false);
      Report(*tile, status, status == kCompleted ? 100 : status == kRunning ? 40 : 0);
    }
    EXPECT_EQ(static_cast<Status>(Ask()), c.combined);
    EXPECT_DOUBLE_EQ(percent_, c.percent);
    ASSERT_EQ(infos_.size(), 2u);
    EXPECT_EQ(static_cast<Status>(infos_[1].Status), c.second);
  }
}

TEST_F(ProductionStatus, RemembersCompletedTilesUntilTheyAreSubmittedAgain) {
  ASSERT_TRUE(production_->SubmitProductionJob());
  for (const auto& tile : tiles_) Report(*tile, job::kCompleted, 100);
  // A new handle has to find the queue by itself.
  production_ = reconstruction_->GetProduction(0);
  ASSERT_EQ(Ask(), JobStatus::Completed);

  // With the feedback files gone, the answer can come only from what was remembered at the first
  // Ask.
  for (const auto& tile : tiles_) boost::filesystem::remove(*tile->GetJobFeedbackPath());
  ASSERT_EQ(Ask(), JobStatus::Completed);
  EXPECT_EQ(infos_[0].TileName, tiles_[0]->GetName());
  EXPECT_EQ(infos_[0].RunHost, L"engine-7");
  EXPECT_EQ(infos_[0].Message, L"Complete");

  // The first tile keeps its completion while the second gets a new job at 0, hence (100 + 0) / 2
  // = 50.
  tiles_[0]->SetSelectedToSubmit(false);
  ASSERT_TRUE(production_->SubmitProductionJob());
  EXPECT_EQ(Ask(), JobStatus::Running);
  EXPECT_EQ(percent_, 50);

  // This tile now has neither a completion mark nor a feedback file, so nothing tells its state.
  tiles_[0]->SetCompleted(false);
  EXPECT_EQ(Ask(), JobStatus::Unknown);
  EXPECT_THAT(log_.Text(), HasSubstr("Get Tile Job Running Info By JobID  Failed"));
}

// A tile's job file that no engine can read is put among the failed jobs by the first engine that
// meets it, and the production then reports that tile failed, rather than its jobs as running.
TEST_F(ProductionStatus, ReportsATileFailedWhoseJobFileIsDamaged) {
  ASSERT_TRUE(production_->SubmitProductionJob());
  Report(*tiles_[0], job::kCompleted, 100);
  ASSERT_EQ(Ask(), JobStatus::Running);
  const std::wstring id = *tiles_[1]->GetJobId();
  const Path file = queue_->GetLayout().Locate(id, job::kPlanned)->path / concat(id, ".work");
  // Cut to 40 bytes, the file keeps its name and place in the queue but can no longer be read as a
  // job.
  test::writeBytes(file, test::readBytes(file).substr(0, 40));

  job::PoppedTask pop;
  pop.jobId = id;
  EXPECT_FALSE(queue_->PopTask(pop, {}, 10101));
  EXPECT_EQ(Ask(), JobStatus::Failed);
  EXPECT_DOUBLE_EQ(percent_, 50);
  ASSERT_EQ(infos_.size(), 2u);
  EXPECT_EQ(static_cast<job::Status>(infos_[1].Status), job::kFailed);
  EXPECT_EQ(infos_[1].Message, L"the job file cannot be read");

  const SmartPtr<sdk::JobManager> jobs = sdk::JobManager::Create(
      toWide(queue_->GetLayout().StatusFolderPath(job::kFailed).parent_path()));
  sdk::JobFeedback feedback;
  ASSERT_TRUE(jobs->GetJobFeedback(*tiles_[1]->GetJobFeedbackPath(), feedback));
  EXPECT_EQ(static_cast<job::Status>(feedback.GetStatus()), job::kFailed);
}

}  // namespace
}  // namespace quiltmere::production
