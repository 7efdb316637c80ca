/*
 * Checks that the feedback file kept for a job agrees with the job in the queue. A job is
 * submitted, claimed, started and ended through the fixture, and its feedback is read back by job
 * ID or by path. The failure cases put a wrong file, or a folder, where the feedback belongs.
 */
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/TreeText.h"
#include "tests/job/QueueFixture.h"

namespace quiltmere::job {
namespace {

using FeedbackTest = QueueTest;
using testing::HasSubstr;

TEST_F(FeedbackTest, FollowsTheJob) {
  const auto task = makeTask("t");
  task->SetWorkLoad(100);
  task->SetMessage(L"Starting AT");
  Submit(L"a", makeJob({task}));
  EXPECT_EQ(StatusOf(L"a"), kPlanned);

  const PoppedTask pop = PopAndStart();
  FeedbackUpdate update;
  update.property.put("Stage", "matching");
  // The job's one task carries the whole work load, so 40 for the task is also 40 for the job. The
  // update brings no message, and the job shows the task's own.
  ASSERT_TRUE(queue_->UpdateTaskProgress(L"a", pop.taskId, update, 40));
  JobFeedbackRecord record;
  ASSERT_TRUE(Open()->GetJobFeedback(L"a", record));
  EXPECT_EQ(record.status, kRunning);
  EXPECT_EQ(record.percent, 40);
  EXPECT_EQ(record.message, L"Starting AT");
  EXPECT_EQ(record.property, update.property);
  EXPECT_EQ(record.feedbackPath, FeedbackOf(L"a"));
  EXPECT_TRUE(record.lastUpdateTime.has_value());

  Tree document;
  ASSERT_TRUE(loadPropertyTree(FeedbackOf(L"a"), document, Storage::Enciphered));
  EXPECT_EQ(document.get<std::string>("JobFeedback.Version"), "2.0");

  // A retry makes the task claimable again; as the job has no other, the second PopAndStart claims
  // the same one.
  ASSERT_TRUE(End(pop, TaskResult::Retry));
  EXPECT_TRUE(pathExists(withSuffix(FeedbackOf(L"a"), ".pending")));
  ASSERT_TRUE(End(PopAndStart()));
  EXPECT_EQ(StatusOf(L"a"), kCompleted);
}

TEST_F(FeedbackTest, TellsAMissingFileFromADamagedOne) {
  const Path file = folder_ / "a.fb";
  JobFeedbackRecord record;
  EXPECT_FALSE(queue_->GetJobFeedbackByPath({}, record));
  EXPECT_FALSE(queue_->GetJobFeedbackByPath(file, record));
  EXPECT_FALSE(queue_->GetJobFeedback(L"unknown", record));

  // Well-formed XML with another root is refused, while bytes that are no XML at all, further
  // down, yield a record that says kRunning.
  ASSERT_TRUE(savePropertyTreeAtomic(*parseXml("<Other/>"), file, LockType::FileLock, {}));
  EXPECT_FALSE(queue_->GetJobFeedbackByPath(file, record));
  EXPECT_THAT(log_.Text(), HasSubstr("parse job property failed"));

  test::writeBytes(file, "garbage");
  ASSERT_TRUE(queue_->GetJobFeedbackByPath(file, record));
  EXPECT_EQ(record.status, kRunning);
}

// A job's folder and its feedback change together: with its feedback unwritable, a job stays where
// its feedback says, the others go on, and the next report after the repair is saved.
TEST_F(FeedbackTest, AgreesWithTheJobsFolderWhenItCannotBeWritten) {
  Submit(L"a");
  Submit(L"b");
  const PoppedTask pop = PopAndStart();
  ASSERT_EQ(pop.jobId, L"a");
  // A folder under the part file's name keeps the feedback from being written. makeFolder returns
  // an error, so false means that it was made.
  const Path part = withSuffix(FeedbackOf(L"a"), ".tmp");
  ASSERT_FALSE(makeFolder(part));

  EXPECT_FALSE(End(pop, TaskResult::Failed));
  EXPECT_FALSE(queue_->UpdateTaskProgress(L"a", pop.taskId, {}, 50));
  EXPECT_THAT(log_.Text(), HasSubstr("Save feedback Failed"));
  EXPECT_THAT(FoldersOf(L"a"), testing::ElementsAre("运行"));
  EXPECT_EQ(StatusOf(L"a"), kRunning);
  EXPECT_EQ(RefPtr<Job>(queue_->GetJob(L"a", kRunning))->GetFeedback().percent, 0);
  EXPECT_TRUE(End(PopAndStart()));
  EXPECT_THAT(FoldersOf(L"b"), testing::ElementsAre("完成"));

  ASSERT_FALSE(removeEmptyFolder(part));
  // The refused End left the claim intact, so the same pop can be ended now.
  EXPECT_TRUE(End(pop, TaskResult::Failed));
  EXPECT_THAT(FoldersOf(L"a"), testing::ElementsAre("失败"));
  EXPECT_EQ(StatusOf(L"a"), kFailed);
}

}  // namespace
}  // namespace quiltmere::job
