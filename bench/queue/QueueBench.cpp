#include <chrono>
#include <iterator>
#include <string>

#include "bench/support/Targets.h"
#include "job/FileJobTaskManager.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::job {
namespace {

/// A queue that holds the tiles of one production.
class TileQueue {
 public:
  bool Submit(std::int64_t jobs) {
    for (std::int64_t i = 0; i < jobs; ++i) {
      const std::string tile = formatString("Block_1_Production_%05d_Tile", submitted_++);
      Tree definition;
      definition.put("TaskDefinition.Tile", tile);
      const RefPtr<Job> job = Job::Create();
      job->AddTask(Task::Create(definition, TaskType::Production));
      std::wstring id;
      if (!queue_->SubmitJob(connection_.get(), utf8ToWide(tile), job.get(), JobPriority::Medium,
                             id)) {
        return false;
      }
    }
    return true;
  }

  bool RunOneTask() {
    PoppedTask pop;
    return queue_->PopTask(pop, {}, kDefaultRunnerPort) &&
           queue_->StartTask(pop.jobId, pop.taskId, L"tile.log", {}) &&
           queue_->EndTask(pop.jobId, pop.taskId, TaskResult::Completed, {}, 100, nullptr,
                           /*increaseFailed=*/false, /*tries=*/1);
  }

 private:
  test::TempFolder folder_;
  RefPtr<Connection> connection_ =
      Connection::Create({{Connection::kJobQueueDir, toWide(folder_ / "queue")},
                          {Connection::kServer, toWide(folder_ / "project")},
                          {Connection::kDescription, L"RT"}});
  RefPtr<FileJobTaskManager> queue_ = FileJobTaskManager::Create(connection_.get());
  int submitted_ = 0;
};

/// Submits to a queue of 1,000 jobs and to one of 4,000 by turns, a job to the first and four to
/// the second, and times each queue's submissions apart. A slow sync of the disk, or a moment of
/// load, then weighs on both alike, as it would not on two runs one after the other; only what
/// grows with the queue tells them apart.
void submitJobs(benchmark::State& state) {
  constexpr std::int64_t kSteps = 1000;
  constexpr std::int64_t kJobCounts[] = {1000, 4000};
  TileQueue queues[std::size(kJobCounts)];
  std::chrono::steady_clock::duration spent[std::size(kJobCounts)] = {};
  for ([[maybe_unused]] auto _ : state) {
    for (std::int64_t step = 0; step < kSteps; ++step) {
      for (std::size_t side = 0; side < std::size(kJobCounts); ++side) {
        const auto start = std::chrono::steady_clock::now();
        if (!queues[side].Submit(kJobCounts[side] / kSteps)) {
          state.SkipWithError("a submission failed");
          return;
        }
        spent[side] += std::chrono::steady_clock::now() - start;
      }
    }
  }
  for (std::size_t side = 0; side < std::size(kJobCounts); ++side) {
    state.counters[std::to_string(kJobCounts[side])] =
        std::chrono::duration<double>(spent[side]).count();
  }
}
// Each run takes half a minute of syncs, so three rounds do.
const int submitRounds = bench::alternate({{"submitJobs", submitJobs}}, 3);

void runOneTask(benchmark::State& state) {
  TileQueue queue;
  if (!queue.Submit(state.range())) state.SkipWithError("a submission failed");
  for ([[maybe_unused]] auto _ : state) {
    const bool ran = queue.RunOneTask();
    state.PauseTiming();
    const bool refilled = queue.Submit(1);
    state.ResumeTiming();
    if (!ran || !refilled) {
      state.SkipWithError("a task was not run");
      break;
    }
  }
}
BENCHMARK(runOneTask)->Arg(100)->Arg(5000)->Iterations(100);

const bench::Targets targets({
    {"submitting 4,000 jobs against 1,000", {"submitJobs", "4000"}, {"submitJobs", "1000"}, 5},
    {"pop, start and end among 5,000 jobs against 100", {"runOneTask/5000"}, {"runOneTask/100"}, 3},
});

}  // namespace
}  // namespace quiltmere::job
