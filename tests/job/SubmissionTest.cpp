#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "foundation/platform/FileSystem.h"
#include "job/JobId.h"
#include "tests/job/QueueFixture.h"

namespace quiltmere::job {
namespace {

using SubmissionTest = QueueTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

TEST(JobIdDeathTest, HoldsTheLocalTime) {
  const auto checkInOtherZone = [] {
    setenv("TZ", "CST-8", 1);
    tzset();
    const auto id = makeJobId(L"AT", L"Block_1", *parseIsoTime("2020-12-25T02:55:25"));
    std::_Exit(id == L"AT_Block_1_2020-12-25_10_55_25" ? 0 : 1);
  };
  EXPECT_EXIT(checkInOtherZone(), testing::ExitedWithCode(0), "");
}

TEST_F(SubmissionTest, WritesTheJobItsFeedbackAndItsProperties) {
  const auto task = makeTask("tile");
  Submit(L"abc", makeJob({task}), JobPriority::High);

  const Path folder = Project() / "Project/Intermediate/Job/Block 1";
  EXPECT_THAT(test::namesIn(folder),
              UnorderedElementsAre("9F04F41A848514162050E3D68C1A7ABB441DC2B5.fb",
                                   "9F04F41A848514162050E3D68C1A7ABB441DC2B5.fb.pending",
                                   task->GetID() + ".bin"));
  EXPECT_THAT(test::namesIn(Root() / "计划/高"), ElementsAre("abc.work"));

  JobRunningInfo info;
  info.taskNumFailed = -1;
  ASSERT_TRUE(Open()->GetTaskInfo(L"abc", "unknown", info, kPlanned));
  EXPECT_EQ(info.description, L"AT");
  EXPECT_EQ(info.priority, JobPriority::High);
  EXPECT_EQ(info.location.subPath, "Block 1");
  EXPECT_EQ(info.taskNumFailed, -1);
}

// Job files are read with their texts trimmed, as every reader of the queue does: a job whose ID or
// location has blanks at its ends would be read back as another job, or for another project, one
// whose name differs only by them.
TEST_F(SubmissionTest, RefusesBadRequestsBeforeWritingAnything) {
  const std::wstring blankEnded = toWide(Project()) + L" ";
  const struct {
    Connection::Properties settings;
    std::wstring name;
    int priority;
    const char* message;
  } cases[] = {{{{L"Server", L""}}, L"a", 1, "connection is invalid"},
               {{}, L"", 1, "job is null or job name is empty"},
               {{}, L"a", 3, "job priority is not support:3"},
               {{}, L"../a", 1, "job id is not a file name"},
               {{{L"Description", L"a\\b"}}, L"a", 1, "job id is not a file name"},
               {{{L"Item", L"a/../../b"}}, L"a", 1, "leaves the job folder"},
               {{{L"KeepJobID", L""}}, std::wstring(80, L'区'), 1, "job id is longer"},
               {{{L"KeepJobID", L""}}, L"a ", 1, "job id has blanks at its ends"},
               {{{L"Server", blankEnded}}, L"a", 1, "job location has blanks at its ends"},
               {{{L"Item", L"\tBlock 1"}}, L"a", 1, "job location has blanks at its ends"}};
  for (const auto& c : cases) {
    log_.Take();
    std::wstring id;
    EXPECT_FALSE(queue_->SubmitJob(Header(c.settings).get(), c.name, makeJob({makeTask("t")}).get(),
                                   static_cast<JobPriority>(c.priority), id));
    EXPECT_THAT(log_.Text(), HasSubstr(c.message));
    EXPECT_FALSE(pathExists(Project()));
    EXPECT_FALSE(pathExists(toPath(blankEnded)));
  }
}

TEST_F(SubmissionTest, RunsAJobWithTheLongestId) {
  queue_ = Open({{L"LockType", L"FolderLock"}});
  Submit(std::wstring(238, L'a'));
  EXPECT_TRUE(End(PopAndStart()));
}

TEST_F(SubmissionTest, GivesSimultaneousSubmissionsOfOneNameTheirOwnIds) {
  constexpr int kThreads = 6;
  const auto submit = [&](int priority) {
    const RefPtr<FileJobTaskManager> queue = queue_->Clone();
    std::wstring id;
    EXPECT_TRUE(queue->SubmitJob(Header().get(), L"Block", makeJob({makeTask("t")}).get(),
                                 static_cast<JobPriority>(priority), id));
  };
  submit(0);
  ASSERT_TRUE(End(PopAndStart()));
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(submit, i % 3);
  for (std::thread& thread : threads) thread.join();

  std::map<std::wstring, Status> ids;
  ASSERT_TRUE(queue_->GetJobIds(ids, kAnyStatus));
  EXPECT_EQ(ids.size(), kThreads + 1u);
  for (const auto& [id, status] : ids) {
    EXPECT_THAT(concat(id), testing::MatchesRegex("AT_Block_[-0-9]{10}(_[0-9]{2}){3}"));
    EXPECT_TRUE(RefPtr<Job>(queue_->GetJob(id, status))->GetRunInfo().submitTime <= utcNow());
  }
}

TEST_F(SubmissionTest, NeverReplacesAJobWhoseIdItKeeps) {
  Submit(L"a");
  Submit(L"b");
  ASSERT_TRUE(Cancel(L"b"));
  for (const wchar_t* id : {L"a", L"b"}) {
    log_.Take();
    std::wstring given;
    EXPECT_FALSE(queue_->SubmitJob(Header({{L"KeepJobID", L""}}).get(), id,
                                   makeJob({makeTask("second")}).get(), JobPriority::Low, given));
    EXPECT_THAT(log_.Text(), HasSubstr(concat("job id is taken:", id)));
  }
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("计划/中"));
  EXPECT_THAT(FoldersOf(L"b"), ElementsAre("取消"));
  EXPECT_EQ(PopAndStart().task->GetName(), L"only");
}

// Two users whose projects name their blocks alike, submitting in the same second: each keeps its
// own job, under an ID of its own, from the second that each chose on.
TEST_F(SubmissionTest, TakesTheNextFreeSecondForAnIdChosenBeforehand) {
  constexpr int kThreads = 6;
  const Time second = *parseIsoTime("2020-12-25T10:55:25");
  const auto submit = [&](int user, std::wstring& id) {
    const RefPtr<FileJobTaskManager> queue = queue_->Clone();
    const RefPtr<Connection> connection =
        Connection::Create({{L"Server", toWide(folder_ / concat("user ", user))},
                            {L"Description", L"RT"},
                            {L"Item", L"Ouchy/R/Tile_0"}});
    EXPECT_TRUE(queue->SubmitJobFrom(connection.get(), L"Ouchy_R_00000_Tile_0",
                                     makeJob({makeTask(concat("of ", user))}).get(),
                                     JobPriority::Medium, second, id));
  };
  std::vector<std::wstring> ids(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(submit, i, std::ref(ids[i]));
  for (std::thread& thread : threads) thread.join();

  std::set<std::wstring> expected;
  for (int i = 0; i < kThreads; ++i) {
    expected.insert(
        makeJobId(L"RT", L"Ouchy_R_00000_Tile_0", second + boost::posix_time::seconds(i)));
  }
  EXPECT_EQ(std::set<std::wstring>(ids.begin(), ids.end()), expected);
  for (int i = 0; i < kThreads; ++i) {
    const RefPtr<Job> job = queue_->GetJob(ids[i], kPlanned);
    ASSERT_TRUE(job) << concat(ids[i]);
    EXPECT_EQ(job->GetProjectLocation().path, folder_ / concat("user ", i));
    EXPECT_EQ(job->GetTasks().begin()->second->GetName(), utf8ToWide(concat("of ", i)));
  }
}

TEST_F(SubmissionTest, ExpandsPlaceholdersAroundTheParent) {
  const auto before = makeTask("before"), parent = makeTask("parent"), after = makeTask("after");
  const auto job = makeJob({before, parent, after});
  job->AddDependency(before->GetID(), kParentTaskId);
  job->AddDependency(parent->GetID(), before->GetID());
  job->AddDependency(after->GetID(), parent->GetID());
  Submit(L"a", job);

  const auto x = makeTask("x"), y = makeTask("y");
  const auto subJob = makeJob({x, y});
  subJob->AddDependency(x->GetID(), "00000000-0000-0000-0000-000000001100");
  subJob->AddDependency(y->GetID(), "00000000-0000-0000-0000-000000001000");
  subJob->AddDependency("00000000-0000-0000-0000-000000001010", x->GetID());
  EXPECT_FALSE(queue_->AddSubJob(L"a", "unknown", subJob.get()));
  ASSERT_TRUE(queue_->AddSubJob(L"a", parent->GetID(), subJob.get()));

  const RefPtr<Job> merged = queue_->GetJob(L"a", kPlanned);
  const auto dependenciesOf = [&](const RefPtr<Task>& task) {
    return merged->GetTask(task->GetID())->GetDependencies();
  };
  EXPECT_THAT(dependenciesOf(before), IsEmpty());
  EXPECT_THAT(dependenciesOf(x), ElementsAre(parent->GetID()));
  EXPECT_THAT(dependenciesOf(y), ElementsAre(before->GetID()));
  EXPECT_THAT(dependenciesOf(after), UnorderedElementsAre(parent->GetID(), x->GetID()));
}

TEST_F(SubmissionTest, CancelsPlannedAndRunningJobsEvenWhenDamaged) {
  for (const wchar_t* id : {L"1 done", L"2 damaged", L"3 lost", L"4 planned"}) Submit(id);
  for (const std::int32_t port : {kPort, kOtherPort}) Announce(port);
  ASSERT_TRUE(End(PopAndStart()));
  PopAndStart();
  PopAndStart(kOtherPort);
  for (const char* name : {"2 damaged.work", "3 lost.work"}) {
    test::writeBytes(Root() / "运行" / name, "zip?");
  }

  EXPECT_FALSE(Cancel(L"1 done"));
  EXPECT_FALSE(Cancel(L"../完成/1 done"));
  EXPECT_TRUE(Cancel(L"2 damaged"));
  EXPECT_TRUE(Cancel(L"4 planned"));
  // Where a damaged job keeps its feedback, only a client that has met it knows, or one that
  // reads the feedback for that job.
  EXPECT_TRUE(Open()->ChangeJobStatus(L"3 lost", kCancelled, {}, kPlanned | kRunning));
  EXPECT_THAT(FoldersOf(L"1 done"), ElementsAre("完成"));
  EXPECT_THAT(FoldersOf(L"2 damaged"), ElementsAre("取消"));
  EXPECT_THAT(FoldersOf(L"3 lost"), ElementsAre("取消"));
  EXPECT_THAT(FoldersOf(L"4 planned"), ElementsAre("取消"));
  EXPECT_EQ(StatusOf(L"2 damaged"), kCancelled);
  EXPECT_EQ(StatusOf(L"3 lost"), kRunning);
  EXPECT_EQ(StatusOf(L"4 planned"), kCancelled);
  JobFeedbackRecord record;
  ASSERT_TRUE(Open()->GetJobFeedbackByPath(FeedbackOf(L"3 lost"), L"3 lost", record));
  EXPECT_EQ(record.status, kCancelled);
  EXPECT_EQ(StatusOf(L"3 lost"), kCancelled);
  EXPECT_FALSE(Pop().task);
}

TEST_F(SubmissionTest, PutsAwayAJobOfMarkersAlone) {
  const auto first = makeTask("first"), second = makeTask("second");
  for (const auto& marker : {first, second}) marker->SetStatus(kPlanned | kMarker);
  const RefPtr<Job> job = makeJob({first, second});
  job->AddDependency(second->GetID(), first->GetID());
  Submit(L"markers", job);
  EXPECT_THAT(FoldersOf(L"markers"), ElementsAre("完成"));
  EXPECT_EQ(StatusOf(L"markers"), kCompleted);

  // One that was left among the planned ones is put away by the first runner that reads it.
  ASSERT_FALSE(renamePath(Root() / "完成/markers.work", Root() / "计划/中/markers.work"));
  EXPECT_FALSE(Pop().task);
  EXPECT_THAT(FoldersOf(L"markers"), ElementsAre("完成"));
  EXPECT_EQ(StatusOf(L"markers"), kCompleted);
}

TEST_F(SubmissionTest, CancelsAJobThatMovesWhileItWaitsForTheLock) {
  Submit(L"a");
  const RefPtr<Job> held = queue_->GetJob(L"a", kPlanned);
  std::thread client([&] { EXPECT_TRUE(Cancel(L"a")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(held->Move(Root() / "运行" / "a.work", LockType::FileLock));
  client.join();
  EXPECT_THAT(FoldersOf(L"a"), ElementsAre("取消"));
  EXPECT_EQ(StatusOf(L"a"), kCancelled);
}

}  // namespace
}  // namespace quiltmere::job
