// Faults made by hand in a queue that runners serve from processes of their own: whatever happens
// to one job, each job ends in exactly one status folder with feedback that says so, and the other
// jobs go on.

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include <boost/filesystem/operations.hpp>

#include "foundation/platform/FileFaults.h"
#include "foundation/platform/FileSystem.h"
#include "tests/job/QueueFixture.h"
#include "tests/support/ChildProcess.h"

namespace quiltmere::job {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// Far below the 120 s that a job file's lock is waited for.
constexpr double kMostSeconds = 5;

/// What a runner did in one round.
struct Round {
  /// The job whose task it ran, or empty.
  std::wstring jobId;
  /// What the runner logged.
  std::string log;
  double seconds;
};

class QueueFaults : public QueueTest {
 protected:
  /// One round of a runner at `port` in a process of its own: it claims a task, starts it and, with
  /// `end`, completes it.
  Round RunOne(std::int32_t port = kPort, bool end = true) {
    const Path ran = folder_ / "ran", log = folder_ / "ran.log";
    const auto start = Clock::now();
    test::ChildProcess runner([&] {
      log_.Take();
      PoppedTask pop;
      const bool done = queue_->PopTask(pop, {}, port) &&
                        queue_->StartTask(pop.job.get(), pop.taskId, L"", {}) && (!end || End(pop));
      test::writeBytes(ran, done ? concat(pop.jobId) : "");
      test::writeBytes(log, log_.Text());
      return true;
    });
    EXPECT_TRUE(runner.Succeeded());
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return {utf8ToWide(test::readBytes(ran)), test::readBytes(log), elapsed.count()};
  }

  /// Leaves the first `bytes` of the planned job's file.
  void Cut(const std::wstring& id, std::size_t bytes) const {
    const Path file = Root() / "计划/中" / concat(id, ".work");
    test::writeBytes(file, test::readBytes(file).substr(0, bytes));
  }

  /// The job's feedback as a client that knows the job reads it, from a queue of its own.
  JobFeedbackRecord ReportOf(const std::wstring& id) const {
    JobFeedbackRecord record;
    EXPECT_TRUE(Open()->GetJobFeedbackByPath(FeedbackOf(id), id, record));
    return record;
  }

  void ExpectEnded(const std::wstring& id, const char* folder, Status status) const {
    SCOPED_TRACE(concat(id));
    EXPECT_THAT(FoldersOf(id), ElementsAre(folder));
    EXPECT_EQ(ReportOf(id).status, status);
  }
};

// A cut job file is put among the failed jobs by the first runner that meets it, which tells of it
// once; the others never read it again. Its feedback, which only the file could locate, says so as
// soon as a client that knows the job reads it.
TEST_F(QueueFaults, PutsAwayACutJobFileOnceAndReportsItFailed) {
  for (const wchar_t* id : {L"a", L"b", L"c", L"d"}) Submit(id);
  Cut(L"a", 40);
  Cut(L"d", 40);
  EXPECT_TRUE(Open()->ChangeJobStatus(L"d", kCancelled, {}, kPlanned | kRunning));

  const Round first = RunOne();
  EXPECT_EQ(first.jobId, L"b");
  EXPECT_LT(first.seconds, kMostSeconds);
  EXPECT_THAT(first.log, HasSubstr("job file cannot be read, put among the failed jobs:"));
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("失败"));
  for (const wchar_t* next : {L"c", L""}) {
    const Round round = RunOne();
    EXPECT_EQ(round.jobId, next);
    EXPECT_THAT(round.log, Not(HasSubstr("a.work")));
  }

  EXPECT_EQ(StatusOf(L"a"), kPlanned);
  const JobFeedbackRecord record = ReportOf(L"a");
  EXPECT_EQ(record.status, kFailed);
  EXPECT_EQ(record.message, L"the job file cannot be read");
  EXPECT_EQ(StatusOf(L"a"), kFailed);
  ExpectEnded(L"a", "失败", kFailed);
  ExpectEnded(L"b", "完成", kCompleted);
  ExpectEnded(L"c", "完成", kCompleted);
  ExpectEnded(L"d", "取消", kCancelled);
}

// A copy of a completed job among the planned ones, under another name, would report as the
// original and bring it back to running.
TEST_F(QueueFaults, RefusesACopyOfAJobUnderAnotherName) {
  Submit(L"a");
  ASSERT_EQ(RunOne().jobId, L"a");
  test::writeBytes(Root() / "计划/中/copy.work", test::readBytes(Root() / "完成/a.work"));

  const std::string feedback = test::readBytes(FeedbackOf(L"a"));

  EXPECT_EQ(RunOne().jobId, L"");
  EXPECT_THAT(FoldersOf(L"copy"), ElementsAre("失败"));
  ExpectEnded(L"a", "完成", kCompleted);
  EXPECT_EQ(test::readBytes(FeedbackOf(L"a")), feedback);
}

// A directory in place of a job's part file makes every save of its claim fail. The claim has then
// not happened: the job and its feedback stay planned, and the runner takes the next job.
TEST_F(QueueFaults, GoesOnPastAClaimThatCannotBeSaved) {
  Submit(L"a");
  Submit(L"b");
  const Path part = Root() / "计划/中/a.work.tmp";
  ASSERT_FALSE(makeFolder(part));

  const Round round = RunOne();
  EXPECT_EQ(round.jobId, L"b");
  EXPECT_LT(round.seconds, kMostSeconds);
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("计划/中"));
  EXPECT_EQ(StatusOf(L"a"), kPlanned);
  JobFeedbackRecord record;
  ASSERT_TRUE(Open()->GetJobFeedback(L"a", record));
  EXPECT_EQ(record.status, kPlanned);

  ASSERT_FALSE(removeEmptyFolder(part));
  EXPECT_EQ(RunOne().jobId, L"a");
  ExpectEnded(L"a", "完成", kCompleted);
}

// A job that no runner can ever claim, for a folder where a part file goes, is tried a few times a
// pause apart, costing a few lines, while the runner takes other jobs; then it is put among the
// failed jobs with one more, and a client learns why.
TEST_F(QueueFaults, PutsAwayAJobThatNoRunnerCanClaim) {
  constexpr int kLooks = 30, kOthers = 3;
  // Those of one try, for a runner that waits before it tries again; of all tries, for one that
  // does not. An idle runner looks five times a second.
  constexpr std::size_t kMostLinesOfOneTry = 10, kMostLines = 3 * kMostLinesOfOneTry + 1;
  const struct {
    const char* where;
    std::function<Path(const std::wstring&)> part;
  } cases[] = {
      {"job", [&](const std::wstring& id) { return Root() / "计划/中" / concat(id, ".work.tmp"); }},
      {"feedback",
       [&](const std::wstring& id) { return Path(concat(FeedbackOf(id).string(), ".tmp")); }}};
  for (const auto& c : cases) {
    for (const auto pause : {std::chrono::milliseconds(60'000), std::chrono::milliseconds(0)}) {
      const std::wstring id = utf8ToWide(concat(c.where, ' ', pause.count()));
      SCOPED_TRACE(concat(id));
      timing_.claimRetryPause = pause;
      queue_ = Open();
      Submit(id);
      // Looked at after it.
      for (int other = 0; other < kOthers; ++other)
        Submit(L"z " + id + L" " + std::to_wstring(other));
      ASSERT_FALSE(makeFolder(c.part(id)));
      log_.Take();
      int ran = 0;
      for (int look = 0; look < kLooks; ++look) {
        const PoppedTask pop = Pop();
        if (pop.task && pop.jobId != id && End(pop)) ++ran;
      }
      EXPECT_EQ(ran, kOthers);
      const std::string lines = log_.Take();
      EXPECT_LE(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')),
                pause.count() > 0 ? kMostLinesOfOneTry : kMostLines)
          << lines;
      if (pause.count() > 0) {
        EXPECT_THAT(FoldersOf(id), ElementsAre("计划/中"));
        ASSERT_FALSE(removeEmptyFolder(c.part(id)));
        ASSERT_TRUE(Cancel(id)) << log_.Text();
        continue;
      }
      EXPECT_THAT(lines, HasSubstr("job cannot be claimed, put among the failed jobs:"));
      EXPECT_THAT(FoldersOf(id), ElementsAre("失败"));
      const JobFeedbackRecord record = ReportOf(id);
      EXPECT_EQ(record.status, kFailed);
      EXPECT_THAT(record.message, testing::StartsWith(L"no engine could take the job"));
      ASSERT_FALSE(removeEmptyFolder(c.part(id)));
    }
  }
}

// A queue where no claim can be saved, as on a full disk, fails none of its jobs for it.
TEST_F(QueueFaults, FailsNoJobWhileNoClaimCanBeSaved) {
  constexpr int kLooks = 10;
  timing_.claimRetryPause = std::chrono::milliseconds(0);
  queue_ = Open();
  for (const wchar_t* id : {L"a", L"b"}) {
    Submit(id);
    ASSERT_FALSE(makeFolder(Root() / "计划/中" / concat(id, ".work.tmp")));
  }
  for (int look = 0; look < kLooks; ++look) EXPECT_FALSE(Pop().task);
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("计划/中"));
  EXPECT_THAT(FoldersOf(L"b"), ElementsAre("计划/中"));
  ASSERT_FALSE(removeEmptyFolder(Root() / "计划/中/a.work.tmp"));
  EXPECT_EQ(RunOne().jobId, L"a");
}

// A job whose project folder was gone is failed; once the folder is back, its client learns why.
TEST_F(QueueFaults, TellsWhyAJobOfAMissingProjectFailed) {
  Submit(L"a");
  const Path away = folder_ / "away";
  ASSERT_FALSE(renamePath(Project(), away));
  EXPECT_EQ(RunOne().jobId, L"");
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("失败"));
  ASSERT_FALSE(renamePath(away, Project()));
  const JobFeedbackRecord record = ReportOf(L"a");
  EXPECT_EQ(record.status, kFailed);
  EXPECT_EQ(record.message, L"the project folder does not exist: " + toWide(Project()));
}

// Asked by ID, a client learns at once what the job's folder says when the job's feedback is gone,
// with its project or alone, as it does from the status calls.
TEST_F(QueueFaults, AnswersByIdAtOnceWhenTheFeedbackIsGone) {
  constexpr double kMostSeconds = 0.5;
  timing_.feedbackPause = std::chrono::milliseconds(1000);
  queue_ = Open();
  Submit(L"a");
  Submit(L"b");
  ASSERT_FALSE(removeFile(FeedbackOf(L"a")));
  ASSERT_FALSE(removeFile(concat(FeedbackOf(L"a").string(), ".pending")));
  const auto statusById = [&](const std::wstring& id) {
    log_.Take();
    const auto start = Clock::now();
    JobFeedbackRecord record;
    EXPECT_TRUE(Open()->GetJobFeedback(id, record));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kMostSeconds);
    EXPECT_THAT(log_.Text(), Not(HasSubstr("[ERROR]")));
    return record.status;
  };
  EXPECT_EQ(statusById(L"a"), kPlanned);
  const auto start = Clock::now();
  EXPECT_TRUE(Cancel(L"a"));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kMostSeconds);
  EXPECT_EQ(statusById(L"a"), kCancelled);

  const Path away = folder_ / "away";
  ASSERT_FALSE(renamePath(Project(), away));
  EXPECT_EQ(RunOne().jobId, L"");
  EXPECT_THAT(FoldersOf(L"b"), ElementsAre("失败"));
  EXPECT_EQ(statusById(L"b"), kFailed);
}

// A share that fails while a job file is read, at any of the steps of the reading, leaves a file
// that may be sound: it is read again at the next look, and never put among the failed jobs.
TEST_F(QueueFaults, NeverTakesAFileThatASharedFolderFailedToReadForDamaged) {
  Submit(L"a");
  const Path file = Root() / "计划/中/a.work";
  const auto open = [&] {
    const RefPtr<Job> job = Job::Create();
    return job->Open(file, LockType::FileLock, /*warn=*/true, Timeout::zero());
  };
  failNthFileOperation(std::numeric_limits<std::uint64_t>::max());
  ASSERT_EQ(open(), JobFileState::Loaded);
  const std::uint64_t operations = countFileOperations();
  failNthFileOperation(0);
  ASSERT_GT(operations, 0u);
  for (std::uint64_t n = 1; n <= operations; ++n) {
    SCOPED_TRACE(n);
    failFileOperationsFrom(n);
    const JobFileState state = open();
    failNthFileOperation(0);
    EXPECT_NE(state, JobFileState::Unreadable);
  }
  EXPECT_THAT(log_.Text(), Not(HasSubstr("error:Success")));
  const Round round = RunOne();
  EXPECT_EQ(round.jobId, L"a") << round.log;
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("完成"));
}

// A process that holds a job's lock, and hangs, holds up neither the runners nor the clients that
// ask where that job's feedback is.
TEST_F(QueueFaults, PassesOverAJobWhoseLockAnotherProcessHolds) {
  Submit(L"a");
  Submit(L"b");
  const Path held = folder_ / "held";
  test::ChildProcess holder([&] {
    SemaphoreFile lock(Root() / "计划/中/a.work", LockType::FileLock);
    if (!lock.Lock(LockMode::Exclusive, Timeout(0))) return false;
    test::writeBytes(held, "");
    std::this_thread::sleep_for(std::chrono::minutes(5));
    return true;
  });
  for (const auto deadline = Clock::now() + std::chrono::seconds(10);
       !pathExists(held) && Clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(pathExists(held));

  const Round round = RunOne();
  EXPECT_EQ(round.jobId, L"b");
  EXPECT_LT(round.seconds, kMostSeconds);

  log_.Take();
  JobFeedbackRecord record;
  const auto start = Clock::now();
  ASSERT_TRUE(Open()->GetJobFeedback(L"a", record));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kMostSeconds);
  EXPECT_EQ(record.status, kPlanned);
  EXPECT_THAT(log_.Text(), Not(HasSubstr("IsLocked is false")));

  holder.Kill();
  EXPECT_EQ(RunOne().jobId, L"a");
  ExpectEnded(L"a", "完成", kCompleted);
}

// Only a runner itself locks its machine file, to read its time against another runner's. A
// process that holds that lock, and hangs, or the lock folder of a runner killed while it looked,
// costs the runner's look for work seconds, not minutes for each task that others run; in doubt
// they are alive, and keep their tasks.
TEST_F(QueueFaults, IsNotHeldUpByAHeldLockOfItsOwnMachineFile) {
  for (const LockType type : {LockType::FileLock, LockType::FolderLock}) {
    SCOPED_TRACE(concat(lockTypeToString(type)));
    queue_ = Open({{L"LockType", lockTypeToString(type)}});
    const std::wstring running = lockTypeToString(type) + L" running";
    const std::wstring planned = lockTypeToString(type) + L" planned";
    Submit(running);
    PoppedTask pop;
    pop.jobId = running;
    ASSERT_TRUE(queue_->PopTask(pop, {}, kOtherPort));
    ASSERT_TRUE(queue_->StartTask(pop.jobId, pop.taskId, L"", {}));
    Submit(planned);
    Announce(kOtherPort);
    SemaphoreFile held(Announce(kPort), type);
    ASSERT_TRUE(held.Lock(LockMode::Exclusive, {}));

    const Round round = RunOne();
    EXPECT_EQ(round.jobId, planned) << round.log;
    EXPECT_LT(round.seconds, kMostSeconds);
    const RefPtr<Job> job = queue_->GetJob(running, kRunning);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetTasks().begin()->second->GetRunInfo().runPort, kOtherPort);
  }
}

// A feedback file is read and written in milliseconds. A runner or a client that was paused while
// it held the file's lock, a suspended laptop for instance, costs the others one wait for it, not
// three: a client learns that the job runs, and the runner's report fails, so that it tries again
// later.
TEST_F(QueueFaults, WaitsOnceForTheHeldLockOfAJobsFeedback) {
  constexpr double kMostSeconds = 3;
  timing_.feedbackLockWait = std::chrono::seconds(1);
  for (const LockType type : {LockType::FileLock, LockType::FolderLock}) {
    SCOPED_TRACE(concat(lockTypeToString(type)));
    queue_ = Open({{L"LockType", lockTypeToString(type)}});
    const std::wstring id = lockTypeToString(type);
    Submit(id);
    PoppedTask pop;
    pop.jobId = id;
    ASSERT_TRUE(queue_->PopTask(pop, {}, kPort));
    ASSERT_TRUE(queue_->StartTask(pop.jobId, pop.taskId, L"", {}));
    SemaphoreFile held(FeedbackOf(id), type);
    ASSERT_TRUE(held.Lock(LockMode::Exclusive, {}));

    const struct {
      const char* call;
      std::function<bool()> act;
      bool succeeds;
    } cases[] = {
        {"status by path",
         [&] {
           JobFeedbackRecord record;
           return Open()->GetJobFeedbackByPath(FeedbackOf(id), record) && record.status == kRunning;
         },
         true},
        {"status by ID",
         [&] {
           JobFeedbackRecord record;
           return Open()->GetJobFeedback(id, record) && record.status == kRunning;
         },
         true},
        {"progress", [&] { return queue_->UpdateTaskProgress(id, pop.taskId, {}, 50); }, false},
        {"end", [&] { return End(pop); }, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.call);
      const auto start = Clock::now();
      EXPECT_EQ(c.act(), c.succeeds);
      EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), kMostSeconds);
    }
    held.Unlock();
    EXPECT_TRUE(End(pop)) << log_.Text();
    EXPECT_EQ(StatusOf(id), kCompleted);
  }
}

// A runner whose machine file lapsed past the offline threshold, a suspended laptop for instance,
// has its task taken over. When it wakes, its reports fail, so that it stops the task, and the job
// ends once, as its new runner says.
TEST_F(QueueFaults, TellsARunnerThatWasTakenOverSo) {
  timing_.offlineThreshold = std::chrono::seconds(2);
  queue_ = Open();
  Submit(L"a");
  const Path sleeper = Announce(kPort);
  Announce(kOtherPort);
  const PoppedTask pop = PopAndStart(kPort);
  ASSERT_TRUE(pop.task);
  ASSERT_TRUE(queue_->UpdateTaskProgress(L"a", pop.taskId, {}, 30));
  EXPECT_TRUE(queue_->HoldsTask(L"a", pop.taskId));
  boost::filesystem::last_write_time(sleeper, std::time(nullptr) - 60);

  const Round takeOver = RunOne(kOtherPort, /*end=*/false);
  EXPECT_EQ(takeOver.jobId, L"a") << takeOver.log;
  // Before it writes its results, the runner that woke learns that they are no longer its own.
  EXPECT_FALSE(queue_->HoldsTask(L"a", pop.taskId));
  EXPECT_FALSE(queue_->UpdateTaskProgress(L"a", pop.taskId, {}, 60));
  EXPECT_FALSE(End(pop));
  EXPECT_THAT(log_.Text(), HasSubstr("was taken over by "));
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("运行"));
  EXPECT_EQ(ReportOf(L"a").status, kRunning);
  EXPECT_EQ(ReportOf(L"a").percent, 0);

  EXPECT_EQ(RunOne(kOtherPort).jobId, L"a");
  EXPECT_FALSE(queue_->HoldsTask(L"a", pop.taskId));
  EXPECT_FALSE(End(pop, TaskResult::Failed));
  ExpectEnded(L"a", "完成", kCompleted);
}

}  // namespace
}  // namespace quiltmere::job
