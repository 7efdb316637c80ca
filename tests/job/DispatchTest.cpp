/*
 * Checks how runners take tasks out of the queue: which job comes first, who may start a claimed
 * task, and what retries, cancellations, interrupted moves and unreadable files do to a job.
 * Submit puts the job's file under 计划, Pop claims a task and moves the file to 运行, a start makes
 * the task the runner's own, and End reports its result, after which the file may move on to 完成 or
 * 失败. Different ports stand for rival runners. Files moved or written by hand leave the states of
 * a runner that stopped halfway.
 */
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>

#include "foundation/platform/FileSystem.h"
#include "foundation/text/TreeText.h"
#include "tests/job/QueueFixture.h"

namespace quiltmere::job {
namespace {

using DispatchTest = QueueTest;
using testing::ElementsAre;
using testing::HasSubstr;

TEST_F(DispatchTest, TakesRunningJobsFirstThenByPriorityAndUtf16Order) {
  Submit(L"running", makeJob({makeTask("1"), makeTask("2")}), JobPriority::Low);
  // With one of its two tasks ended, the job stays in 运行, which puts it ahead even of a job of
  // high priority.
  ASSERT_TRUE(End(PopAndStart()));
  Submit(L"a low", nullptr, JobPriority::Low);
  Submit(L"z high", nullptr, JobPriority::High);
  // In UTF-16, U+20000 begins with the unit D840 and so sorts before FF21, although its code point
  // is larger; comparing code points would swap the two.
  for (const wchar_t* id : {L"\uFF21", L"b_10", L"\U00020000", L"区", L"b_09"}) Submit(id);

  for (const wchar_t* id :
       {L"running", L"z high", L"b_09", L"b_10", L"区", L"\U00020000", L"\uFF21", L"a low"}) {
    const PoppedTask pop = PopAndStart();
    EXPECT_EQ(pop.jobId, id);
    ASSERT_TRUE(End(pop));
  }
  Pop();
}

TEST_F(DispatchTest, KeepsToTheGivenTypesAndJob) {
  Submit(L"a");
  Submit(L"b", makeJob({makeTask("raster", TaskType::Raster)}));
  Submit(L"c");
  EXPECT_FALSE(Pop(kPort, {TaskType::Adjustment}).task);
  EXPECT_EQ(Pop(kPort, {TaskType::Adjustment, TaskType::Raster}).jobId, L"b");

  PoppedTask pop;
  // A job ID set beforehand limits the claim to that job, though a would come first, and the empty
  // list admits any type.
  pop.jobId = L"c";
  ASSERT_TRUE(queue_->PopTask(pop, {}, kPort));
  EXPECT_EQ(pop.jobId, L"c");
  EXPECT_EQ(pop.task->GetProperty().get<std::string>("Name"), "only");
}

TEST_F(DispatchTest, LeavesAJobAloneThatHasJustBegun) {
  timing_.claimGuard = std::chrono::seconds(100);
  queue_ = Open();
  Submit(L"a");
  ASSERT_TRUE(Pop().task);
  EXPECT_FALSE(Pop(kOtherPort).task);
  {
    // GetJob returns the job with its lock held, so the block has to end before the next Pop.
    const RefPtr<Job> job = queue_->GetJob(L"a", kRunning);
    // The guard keeps other runners off the job for 100 s from its runStartTime; moving that back
    // by as much lets it lapse without waiting.
    job->GetRunInfo().runStartTime -= boost::posix_time::seconds(100);
    ASSERT_TRUE(job->Save());
  }
  EXPECT_TRUE(Pop(kOtherPort).task);
}

TEST_F(DispatchTest, LetsOnlyTheFirstOfTwoClaimantsStart) {
  Submit(L"a", makeJob({makeTask("1"), makeTask("2")}));
  const auto other = Open();
  const PoppedTask mine = Pop();
  PoppedTask theirs;
  ASSERT_TRUE(other->PopTask(theirs, {}, kOtherPort));
  // A claim does not reserve the task: both runners hold the same one until the first start
  // settles it.
  ASSERT_EQ(theirs.taskId, mine.taskId);

  EXPECT_TRUE(queue_->StartTask(mine.job.get(), mine.taskId, L"mine.log", {}));
  EXPECT_FALSE(other->StartTask(theirs.job.get(), theirs.taskId, L"theirs.log", {}));
  ASSERT_TRUE(End(mine));
  EXPECT_FALSE(other->StartTask(L"a", theirs.taskId, L"theirs.log", {}));
  EXPECT_FALSE(queue_->StartTask(L"a", mine.taskId, L"again.log", {}));

  const RefPtr<Job> job = queue_->GetJob(L"a", kRunning);
  EXPECT_EQ(job->GetTask(mine.taskId)->GetLogFileName().value(), L"mine.log");
}

TEST_F(DispatchTest, StartsFromAJobThatStillHoldsItsLock) {
  Submit(L"a");
  const PoppedTask pop = Pop();
  // The start has to work under the lock this object holds; waiting for a lock of its own would
  // block on the caller.
  const RefPtr<Job> locked = queue_->GetJob(L"a", kRunning);
  EXPECT_TRUE(queue_->StartTask(locked.get(), pop.taskId, L"", {}));
}

TEST_F(DispatchTest, DoesNotUndoACancellation) {
  Submit(L"a");
  const PoppedTask pop = Pop();
  ASSERT_TRUE(Cancel(L"a"));
  // The claimed job object dates from before the cancellation, so the start has to go by the
  // file's present state.
  EXPECT_FALSE(queue_->StartTask(pop.job.get(), pop.taskId, L"", {}));
  EXPECT_FALSE(queue_->UpdateTaskProgress(L"a", pop.taskId, {}, 10));
  EXPECT_FALSE(End(pop));
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("取消"));
  EXPECT_EQ(StatusOf(L"a"), kCancelled);
}

TEST_F(DispatchTest, HandsARunningTaskToItsOwnRunnerOrWhenThatIsOffline) {
  using boost::filesystem::last_write_time;
  constexpr std::int32_t kFirstPort = 10101;
  // Both machine files get times near this fixed past one, so a runner's age is measured against
  // the asker's own file and not the clock.
  constexpr std::time_t kNoon = 1608897600;
  Submit(L"a");
  PopAndStart(kFirstPort);
  const Path first = Announce(kFirstPort);
  last_write_time(first, kNoon - 3601);
  EXPECT_FALSE(Pop().task) << "without its own file a runner cannot tell the time";

  last_write_time(Announce(kPort), kNoon);
  last_write_time(first, kNoon - 3600);
  Pop();
  EXPECT_TRUE(Pop(kFirstPort).task);

  last_write_time(first, kNoon - 3601);
  const PoppedTask pop = PopAndStart();
  ASSERT_TRUE(pop.task);
  EXPECT_EQ(pop.task->GetProperty().get<std::string>("Name"), "only");
  EXPECT_TRUE(Pop(kPort).task);
}

TEST_F(DispatchTest, RetriesATaskWithoutWhatWasAddedUnderIt) {
  const auto first = makeTask("first"), last = makeTask("last"), added = makeTask("added");
  const RefPtr<Task> marker = Task::Create();
  marker->SetStatus(kPlanned | kMarker);
  const auto job = makeJob({first, marker, last});
  job->AddDependency(marker->GetID(), first->GetID());
  job->AddDependency(last->GetID(), marker->GetID());
  Submit(L"a", job);
  EXPECT_TRUE(marker->LoadProperty(LockType::FileLock));
  const auto subJob = makeJob({added});
  subJob->AddDependency(kParentDependentsId, added->GetID());

  const PoppedTask pop = PopAndStart();
  ASSERT_TRUE(queue_->AddSubJob(L"a", pop.taskId, subJob.get()));
  // The refused result must leave the task running, or the retry below would have nothing to end.
  EXPECT_FALSE(End(pop, static_cast<TaskResult>(3)));
  ASSERT_TRUE(queue_->EndTask(L"a", pop.taskId, TaskResult::Retry, {}, 0, nullptr, true, 1));
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("计划/中"));

  const PoppedTask again = PopAndStart();
  EXPECT_EQ(again.task->GetNumFailed(), 1);
  ASSERT_TRUE(End(again, TaskResult::Completed, makeJob({makeTask("follower")}).get()));
  // Only the follower and the last task remain. The marker is not handed out, and had the added
  // task survived the retry, a third End would be needed before the job reached 完成.
  ASSERT_TRUE(End(PopAndStart()));
  ASSERT_TRUE(End(PopAndStart()));
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("完成"));
}

TEST_F(DispatchTest, RunsAFailedJobAgainWhenItsFileIsPutBack) {
  Submit(L"a");
  ASSERT_TRUE(End(PopAndStart(), TaskResult::Failed));
  EXPECT_EQ(StatusOf(L"a"), kFailed);
  ASSERT_FALSE(renamePath(Root() / "失败/a.work", Root() / "计划/高/a.work"));
  ASSERT_TRUE(End(PopAndStart()));
  EXPECT_EQ(StatusOf(L"a"), kCompleted);
}

TEST_F(DispatchTest, FailsATaskWhosePropertiesStayUnreadable) {
  const auto task = makeTask("t");
  Submit(L"a", makeJob({task}));
  removeFile(task->GetPropertyFilePath());
  // Attempts 1 to 9 put the job back for another try, and the tenth fails it, so it cannot circle
  // for ever.
  for (int attempt = 1; attempt <= 10; ++attempt) {
    Pop();
    EXPECT_THAT(FoldersOf(L"a"), ElementsAre(attempt < 10 ? "计划/中" : "失败"));
  }
}

TEST_F(DispatchTest, IsNotHeldUpByJobsThatCannotRun) {
  const auto plant = [&](const char* name, const std::string& content) {
    const Tree document = parseXml("<Job>" + content + "<Tasks><Task/></Tasks></Job>").value();
    ASSERT_TRUE(
        Job::SaveZippedPropertyTree(Root() / "计划/中" / name, document, Storage::Enciphered));
  };
  test::writeBytes(Root() / "运行" / "damaged.work", "zip?");
  plant("a.work", "");
  plant("b.work", "<ID>b</ID><ProjectLocation><Path>/no/such/project</Path></ProjectLocation>");
  // A project that cannot be reached for the moment, here behind a loop of links, is no reason to
  // fail its job.
  const Path loop = folder_ / "loop";
  boost::filesystem::create_symlink(loop, loop);
  plant("b unreachable.work", "<ID>b unreachable</ID><ProjectLocation><Path>" +
                                  (loop / "project").string() + "</Path></ProjectLocation>");
  Submit(L"c empty", makeJob({}));
  Submit(L"d sound");

  const auto start = std::chrono::steady_clock::now();
  // Planned jobs of one priority are taken by name, so the runner has to get past a, both b jobs
  // and c empty before it reaches d sound.
  EXPECT_EQ(Pop().jobId, L"d sound");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_THAT(log_.Text(), HasSubstr("job project not exist./no/such/project"));
  EXPECT_THAT(FoldersOf(L"c empty"), ElementsAre("完成"));
  // Files that no runner can read are put away, rather than read again by every runner.
  EXPECT_THAT(FoldersOf(L"damaged"), ElementsAre("失败"));
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("失败"));
  // A job without a project fails once, and is not looked at again.
  Pop();
  // The log was not emptied between the two looks, so a second try of b would make the count 2.
  const std::string text = log_.Text();
  std::size_t lines = 0;
  for (auto at = text.find("job project not exist."); at != std::string::npos;
       at = text.find("job project not exist.", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1U);
  EXPECT_THAT(FoldersOf(L"b"), ElementsAre("失败"));
  // Its feedback would lie in the project, which is not there.
  const RefPtr<Job> job = Job::Create();
  ASSERT_TRUE(job->Load(Root() / "失败" / "b.work", LockType::FileLock, true));
  EXPECT_EQ(job->GetStatus(), kFailed);
  EXPECT_THAT(FoldersOf(L"b unreachable"), ElementsAre("计划/中"));
}

// A job file of a later version stays for that version's runners; this one reads it once, and
// again only when it changes, rather than at every look.
TEST_F(DispatchTest, ReadsAJobFileOfALaterVersionOnlyWhenItChanges) {
  const Path file = Root() / "计划/中" / "newer.work";
  const auto plant = [&](const char* task) {
    const std::string text = concat("<Job><Version>3.0</Version><ID>newer</ID><Tasks><Task><ID>",
                                    task, "</ID></Task></Tasks></Job>");
    ASSERT_TRUE(Job::SaveZippedPropertyTree(file, parseXml(text).value(), Storage::Enciphered));
  };
  const auto readings = [&] {
    const std::string text = log_.Take();
    std::size_t lines = 0;
    for (auto at = text.find("newer than the support"); at != std::string::npos;
         at = text.find("newer than the support", at + 1)) {
      ++lines;
    }
    return lines;
  };
  plant("t");
  for (int look = 0; look < 3; ++look) EXPECT_FALSE(Pop().task);
  EXPECT_EQ(readings(), 1U);
  plant("a longer id");
  EXPECT_FALSE(Pop().task);
  EXPECT_FALSE(Pop().task);
  EXPECT_EQ(readings(), 1U);
  EXPECT_THAT(FoldersOf(L"newer"), ElementsAre("计划/中"));
}

TEST_F(DispatchTest, KeepsAddedTasksWhenAClaimWasInterrupted) {
  const auto parent = makeTask("parent");
  Submit(L"a", makeJob({parent}));
  // This task is added before the parent starts, unlike the one in the retry case, so the next
  // claim must not drop it.
  ASSERT_TRUE(queue_->AddSubJob(L"a", parent->GetID(), makeJob({makeTask("added")}).get()));
  ASSERT_TRUE(Pop().task);
  // The file has the content of a finished claim but lies in its old folder again.
  ASSERT_FALSE(renamePath(Root() / "运行/a.work", Root() / "计划/中/a.work"));

  const PoppedTask pop = Pop(kOtherPort);
  ASSERT_TRUE(pop.job);
  EXPECT_EQ(pop.job->GetTasks().size(), 2u);
}

TEST_F(DispatchTest, FinishesAMoveThatWasInterrupted) {
  Submit(L"a", makeJob({makeTask("1"), makeTask("2")}));
  PopAndStart();
  ASSERT_TRUE(Cancel(L"a"));
  Submit(L"b");
  ASSERT_TRUE(End(PopAndStart()));
  // The files already hold their final status but lie in 运行, as if the move after the save had not
  // happened. The next look moves them by that status, and the unstarted second task of a is not
  // run.
  ASSERT_FALSE(renamePath(Root() / "取消/a.work", Root() / "运行/a.work"));
  ASSERT_FALSE(renamePath(Root() / "完成/b.work", Root() / "运行/b.work"));

  Pop();
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("取消"));
  EXPECT_THAT(FoldersOf(L"b"), ElementsAre("完成"));
}

}  // namespace
}  // namespace quiltmere::job
