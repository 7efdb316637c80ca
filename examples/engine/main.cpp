// quiltmere-engine: a stand-in for the processing engines, which are programs of their own and not
// part of Quiltmere. It takes tasks from a shared-folder queue as they do, but does no
// photogrammetry: it hands a block back with the poses and points it was given, and makes each
// tile of a production a coarse surface through the block's tie points. It serves to try the whole
// road from photos to a viewer on one computer, and as an example of the queue's runner side.
//
// usage: quiltmere-engine QUEUE-FOLDER [PORT [OFFLINE-SECONDS]]
// It runs until it is interrupted or terminated. PORT (default 10101) tells apart the engines that
// share a computer. OFFLINE-SECONDS (default 3600) is how far another engine's machine file may lag
// behind this one's before the tasks that it was running are taken back; all engines of a queue
// should be given the same.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "examples/engine/MachineFile.h"
#include "examples/engine/Tasks.h"
#include "foundation/text/Log.h"
#include "foundation/text/Numbers.h"
#include "job/FileJobTaskManager.h"

namespace quiltmere::engine {
namespace {

constexpr std::chrono::milliseconds kIdlePause(200);
constexpr int kEndTaskTries = 10;
/// The machine file is rewritten this many times within the time after which it would count as
/// offline, and at least every few seconds.
constexpr int kRefreshesWithinOffline = 4;
constexpr std::chrono::milliseconds kLongestRefreshPeriod(10'000);

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

Outcome run(job::FileJobTaskManager& queue, const job::PoppedTask& pop) {
  switch (pop.task->GetType()) {
    case job::TaskType::AeroTriangulation:
      return runAerotriangulation(pop);
    case job::TaskType::Production:
      return runTile(pop, [&](float percent) {
        return queue.UpdateTaskProgress(pop.jobId, pop.taskId, {}, percent);
      });
    default:
      return Outcome::Failed(kNoRasters);
  }
}

/// Claims one task and carries it out. False when there was none.
bool takeTask(job::FileJobTaskManager& queue, std::int32_t port) {
  job::PoppedTask pop;
  const std::vector<job::TaskType> kinds = {job::TaskType::AeroTriangulation,
                                            job::TaskType::Production, job::TaskType::Raster};
  if (!queue.PopTask(pop, kinds, port)) return false;
  // Another engine may have started it after all.
  if (!queue.StartTask(pop.jobId, pop.taskId, L"", {})) return true;

  const Outcome outcome = run(queue, pop);
  if (outcome.stopped) {
    std::cout << concat("stopped ", pop.jobId, "\n") << std::flush;
    return true;
  }
  job::FeedbackUpdate update;
  update.message = outcome.message;
  const auto result = outcome.completed ? job::TaskResult::Completed : job::TaskResult::Failed;
  std::cout << concat(outcome.completed ? "completed " : "failed ", pop.jobId, " ", outcome.message,
                      "\n")
            << std::flush;
  queue.EndTask(pop.jobId, pop.taskId, result, update, outcome.completed ? 100 : 0, nullptr,
                !outcome.completed, kEndTaskTries);
  return true;
}

int serve(const Path& queueFolder, std::int32_t port, std::chrono::seconds offline) {
  const RefPtr<job::Connection> connection =
      job::Connection::Create({{job::Connection::kJobQueueDir, toWide(queueFolder)}});
  job::QueueTiming timing;
  timing.offlineThreshold = offline;
  const RefPtr<job::FileJobTaskManager> queue =
      job::FileJobTaskManager::Create(connection.get(), timing);
  if (!queue) return EXIT_FAILURE;
  const auto refreshPeriod =
      std::min<std::chrono::milliseconds>(offline / kRefreshesWithinOffline, kLongestRefreshPeriod);
  const MachineFile machine(queue->GetLayout(), port, refreshPeriod);
  while (!stopRequested) {
    if (!machine.IsFresh()) return EXIT_FAILURE;
    if (!takeTask(*queue, port)) std::this_thread::sleep_for(kIdlePause);
  }
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace quiltmere::engine

int main(int argc, char** argv) {
  using namespace quiltmere;
  const auto port = argc >= 3 ? parseNumber<std::int32_t>(argv[2]) : job::kDefaultRunnerPort;
  const auto offline =
      argc >= 4 ? parseNumber<std::int64_t>(argv[3]) : job::QueueTiming().offlineThreshold.count();
  if (argc < 2 || argc > 4 || !port || !offline || *offline < 1) {
    std::cerr << "usage: quiltmere-engine QUEUE-FOLDER [PORT [OFFLINE-SECONDS]]\n";
    return EXIT_FAILURE;
  }
  std::signal(SIGINT, engine::requestStop);
  std::signal(SIGTERM, engine::requestStop);
  return engine::serve(Path(argv[1]), *port, std::chrono::seconds(*offline));
}
