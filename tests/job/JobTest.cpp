/*
 * Checks how a job works out its status, ready tasks, progress and message from its tasks, in
 * memory and without a queue. The tests keep handles to the tasks they add and see the job's
 * changes through them. Dependencies hold a task back until others are done; a marker is a task
 * that completes by itself once its dependencies have.
 */
#include <chrono>
#include <cmath>

#include "tests/job/QueueFixture.h"

namespace quiltmere::job {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

void setStatus(Job& job, const RefPtr<Task>& task, Status status, float percent = 100) {
  ASSERT_TRUE(job.SetTaskStatus(task->GetID(), status, percent, {}, false));
}

TEST(Job, DerivesItsStatusFromItsTasks) {
  // The numbers combine bits: 43 is 32 + 8 + 2 + 1. A job without tasks gets 32, like one whose
  // tasks all carry that bit. With 1 and 43 it is under way, 2, though nothing is ready, and the
  // 64 in 75 outweighs a ready task.
  const struct {
    std::vector<Status> tasks;
    Status job;
    std::size_t ready;
  } cases[] = {{{}, 32, 0},       {{1, 9}, 1, 1},   {{9, 11}, 2, 1}, {{1, 43}, 2, 0},
               {{43, 57}, 32, 0}, {{9, 75}, 64, 0}, {{13}, 1, 1},    {{25, 9}, 1, 1},
               {{41}, 32, 0},     {{33}, 32, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tasks));
    const RefPtr<Job> job = Job::Create();
    for (const Status status : c.tasks) {
      const auto task = makeTask("task");
      task->SetStatus(status);
      job->AddTask(task.get());
    }
    job->ClassifyTasks();
    EXPECT_EQ(job->GetGroupStatus(), c.job);
    EXPECT_EQ(job->GetReadyTaskIds().size(), c.ready);
  }
}

TEST(Job, CompletesAChainOfMarkersInOneRefresh) {
  const auto a = makeTask("a"), first = makeTask("m1"), second = makeTask("m2"), b = makeTask("b");
  first->SetStatus(kPlanned | kMarker);
  second->SetStatus(kPlanned | kMarker);
  second->SetMessage(L"parts done");
  const auto job = makeJob({a, first, second, b});
  // The chain is a, m1, m2, b, each waiting for the one before. Completing a must carry both
  // markers to 57 in the same call and leave b ready; the job stays running, without an end time,
  // until b is done too.
  job->AddDependencies(first->GetID(), {a->GetID()});
  job->AddDependencies(second->GetID(), {first->GetID()});
  job->AddDependencies(b->GetID(), {second->GetID()});
  job->Refresh();
  EXPECT_EQ(b->GetStatus(), 1);

  setStatus(*job, a, kRunning);
  setStatus(*job, a, kCompleted);
  EXPECT_EQ(second->GetStatus(), 57);
  EXPECT_THAT(job->GetReadyTaskIds(), ElementsAre(b->GetID()));
  EXPECT_EQ(job->GetFeedback().message, L"parts done");
  EXPECT_EQ(job->GetStatus(), kRunning);
  EXPECT_TRUE(job->GetRunInfo().runEndTime.is_special());

  setStatus(*job, b, kCompleted);
  EXPECT_EQ(job->GetStatus(), kCompleted);
  EXPECT_FALSE(job->GetRunInfo().runEndTime.is_special());
}

TEST(Job, ReleasesALongChainOfMarkersInOneQuickRefresh) {
  // Going over all the tasks once for each marker would take 4000 times 4000, or 16 million,
  // visits.
  constexpr int kMarkers = 4000;
  const auto first = makeTask("first"), last = makeTask("last");
  const auto job = makeJob({first, last});
  std::vector<RefPtr<Task>> markers;
  std::string previous = first->GetID();
  for (int i = 0; i < kMarkers; ++i) {
    markers.push_back(makeTask("marker"));
    markers.back()->SetStatus(kPlanned | kMarker);
    markers.back()->SetMessage(std::to_wstring(i));
    job->AddTask(markers.back().get());
    // The marker before is already in the job, as it must be: a dependency on an unknown task is
    // refused.
    ASSERT_TRUE(job->AddDependencies(markers.back()->GetID(), {previous}));
    previous = markers.back()->GetID();
  }
  ASSERT_TRUE(job->AddDependencies(last->GetID(), {previous}));
  job->Refresh();
  EXPECT_EQ(markers.front()->GetStatus(), kPlanned | kMarker);

  setStatus(*job, first, kRunning);
  const auto start = std::chrono::steady_clock::now();
  setStatus(*job, first, kCompleted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  for (const auto& marker : markers) ASSERT_EQ(marker->GetStatus(), 57);
  EXPECT_THAT(job->GetReadyTaskIds(), ElementsAre(last->GetID()));
  EXPECT_EQ(job->GetFeedback().message, std::to_wstring(kMarkers - 1));
}

TEST(Job, WeighsAndLimitsProgress) {
  const auto a = makeTask("a"), b = makeTask("b");
  a->SetWorkLoad(90);
  b->SetWorkLoad(10);
  const auto job = makeJob({a, b});
  // With loads of 90 and 10, a at 50 gives 90 * 50 / 100 = 45. Reports are held between 0 and 100,
  // so 250 gives 90, and NAN counts as 0.
  const std::pair<float, float> cases[] = {{50, 45}, {250, 90}, {-5, 0}, {NAN, 0}};
  for (const auto& [reported, expected] : cases) {
    ASSERT_TRUE(job->SetTaskProgress(a->GetID(), {}, reported));
    EXPECT_EQ(job->GetFeedback().percent, expected) << reported;
  }
  // Completed at -1, a still counts in full, 90; completed at 40, b adds 10 * 40 / 100 = 4, which
  // makes 94.
  setStatus(*job, a, kCompleted, -1);
  setStatus(*job, b, kCompleted, 40);
  EXPECT_EQ(job->GetFeedback().percent, 94);
}

TEST(Job, RefusesDependenciesOnUnknownTasks) {
  const auto a = makeTask("a"), b = makeTask("b");
  const auto job = makeJob({a, b});
  // One unknown ID refuses the whole list, so not even b is added.
  EXPECT_FALSE(job->AddDependencies(a->GetID(), {b->GetID(), "unknown"}));
  EXPECT_THAT(a->GetDependencies(), IsEmpty());
  EXPECT_FALSE(job->AddDependency(a->GetID(), "unknown"));
  EXPECT_TRUE(job->AddDependency(a->GetID(), "00000000-0000-0000-0000-000000001000"));
}

TEST(Job, ForgetsRemovedTasksInTheDependenciesOfOthers) {
  for (const bool reset : {false, true}) {
    const auto parent = makeTask("parent"), child = makeTask("child");
    const auto grandchild = makeTask("grandchild"), last = makeTask("last");
    parent->SetParentID("00000000-0000-0000-0000-000000001010");
    parent->SetStatus(75);
    child->SetParentID(parent->GetID());
    grandchild->SetParentID(child->GetID());
    const auto job = makeJob({parent, child, grandchild, last});
    // Here last waits for one task that stays and one that goes. Either way child and grandchild
    // are taken out, and grandchild must leave this list too, or last would wait for a task that
    // no longer exists.
    job->AddDependencies(last->GetID(), {parent->GetID(), grandchild->GetID()});

    if (reset) {
      job->Reset();
      EXPECT_EQ(parent->GetStatus(), 9);
      EXPECT_EQ(job->GetStatus(), kPlanned);
    } else {
      ASSERT_TRUE(job->RemoveDescendants(parent->GetID()));
    }
    EXPECT_EQ(job->GetTasks().size(), 2u);
    EXPECT_THAT(last->GetDependencies(), ElementsAre(parent->GetID()));
  }
}

}  // namespace
}  // namespace quiltmere::job
