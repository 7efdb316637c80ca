/*
 * Lets several runner processes drain one queue and checks that each job reached one end state and
 * that the tasks of completed jobs ran once. The children report through files: they claim work
 * from the queue and add each task they run to a journal. Folders, feedback and journal are read
 * after the children have ended, since until then they may still change.
 */
#include <csignal>
#include <fstream>
#include <list>
#include <sstream>
#include <thread>

#include "tests/job/QueueFixture.h"
#include "tests/support/ChildProcess.h"

namespace quiltmere::job {
namespace {

using testing::ElementsAre;

/// Runners in processes of their own, with either type of lock.
class RunnersTest : public QueueTest, public testing::WithParamInterface<LockType> {
 protected:
  static constexpr int kJobs = 8;
  static constexpr int kRunners = 4;

  void SetUp() override { queue_ = Open({{L"LockType", lockTypeToString(GetParam())}}); }

  /// Each job has two parts, and a merge that waits for both.
  void SubmitJobs() {
    for (int i = 0; i < kJobs; ++i) {
      const auto a = makeTask(concat(i, "a")), b = makeTask(concat(i, "b"));
      const auto merge = makeTask(concat(i, "merge"));
      const auto job = makeJob({a, b, merge});
      job->AddDependency(merge->GetID(), a->GetID());
      job->AddDependency(merge->GetID(), b->GetID());
      Submit(std::to_wstring(i), job, static_cast<JobPriority>(i % 3));
    }
  }

  void SpawnRunners() {
    for (int port = kPort; port < kPort + kRunners; ++port) {
      Announce(port);
      runners_.emplace_back([this, port] { return Drain(port); });
    }
  }

  void AwaitRunners() {
    for (test::ChildProcess& runner : runners_) EXPECT_TRUE(runner.Succeeded());
  }

  bool Drain(std::int32_t port) {
    // A runner that cannot finish returns false, which fails the test in AwaitRunners instead of
    // letting it hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::map<std::wstring, Status> open;
    while (queue_->GetJobIds(open, kPlanned | kRunning) && !open.empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // An empty claim does not end the loop, as a merge may be waiting for parts that another
      // runner holds.
      const PoppedTask pop = Pop(port);
      if (pop.task && queue_->StartTask(pop.job.get(), pop.taskId, L"", {})) {
        // Written before End, because ending a part can release the merge to another runner, whose
        // line might then come first. Append mode keeps runners from overwriting one another's
        // lines.
        std::ofstream(Journal().string(), std::ios::app)
            << pop.task->GetProperty().get<std::string>("Name") + '\n';
        End(pop);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  Path Journal() const { return folder_ / "journal"; }

  /// The tasks of the job that were run, in order.
  std::vector<std::string> RunsOf(int job) const {
    std::vector<std::string> runs;
    std::istringstream journal(test::readBytes(Journal()));
    int id = 0;
    // A line such as 5merge splits into 5 and merge, since the number ends at the first letter.
    for (std::string name; journal >> id >> name;) {
      if (id == job) runs.push_back(name);
    }
    return runs;
  }

  void ExpectCompleted(int job) {
    SCOPED_TRACE(job);
    EXPECT_THAT(FoldersOf(std::to_wstring(job)), ElementsAre("完成"));
    EXPECT_EQ(StatusOf(std::to_wstring(job)), kCompleted);
    EXPECT_THAT(RunsOf(job),
                testing::AnyOf(ElementsAre("a", "b", "merge"), ElementsAre("b", "a", "merge")));
  }

 private:
  std::list<test::ChildProcess> runners_;
};

TEST_P(RunnersTest, RunEachTaskOnceAndTakeOverFromOneThatWasKilled) {
  SubmitJobs();
  // The child returns true when it got no task, which the ASSERT below catches; otherwise it dies
  // with the task started and nothing in the journal. Its port, 7000, lies outside the runners'
  // 7001 to 7004.
  test::ChildProcess victim([&] { return !PopAndStart(kPort - 1).task || raise(SIGKILL) == 0; });
  ASSERT_FALSE(victim.Succeeded());

  SpawnRunners();
  AwaitRunners();
  for (int job = 0; job < kJobs; ++job) ExpectCompleted(job);
}

TEST_P(RunnersTest, LoseNothingWhileAClientCancels) {
  SubmitJobs();
  SpawnRunners();
  std::set<int> cancelled;
  for (const int job : {2, 5, 1, 4}) {
    // Either outcome is allowed, as runners may finish a job first; what Cancel returned decides
    // which end state is expected.
    if (Cancel(std::to_wstring(job))) cancelled.insert(job);
  }
  AwaitRunners();

  for (int job = 0; job < kJobs; ++job) {
    if (cancelled.count(job)) {
      EXPECT_THAT(FoldersOf(std::to_wstring(job)), ElementsAre("取消")) << job;
      EXPECT_EQ(StatusOf(std::to_wstring(job)), kCancelled) << job;
    } else {
      ExpectCompleted(job);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Locks, RunnersTest,
                         testing::Values(LockType::FileLock, LockType::FolderLock),
                         [](const auto& info) { return concat(lockTypeToString(info.param)); });

}  // namespace
}  // namespace quiltmere::job
