// quiltmere-engine: a stand-in for the processing engines, which are programs of their own and not
// part of Quiltmere. It takes tasks from a shared-folder queue as they do, but does no
// photogrammetry: it hands a block back with the poses and points it was given, and makes each
// tile of a production a coarse surface through the block's tie points. It serves to try the whole
// road from photos to a viewer on one computer, and as an example of the queue's runner side.
// docs/shared-folder.md describes it for users.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "examples/engine/MachineFile.h"
#include "examples/engine/Presence.h"
#include "examples/engine/Tasks.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "foundation/text/Numbers.h"
#include "job/FileJobTaskManager.h"

namespace {

constexpr char kUsage[] =
    "usage: quiltmere-engine [--create] QUEUE-FOLDER [PORT [OFFLINE-SECONDS]]\n"
    "\n"
    "Takes tasks from the shared-folder queue QUEUE-FOLDER until it is interrupted or terminated.\n"
    "  --create         make the queue folder when it does not exist yet\n"
    "  PORT             tells apart the engines that share a computer (default 10101)\n"
    "  OFFLINE-SECONDS  how far another engine's machine file may lag behind this one's before\n"
    "                   the tasks that it was running are taken back (default 3600); give all\n"
    "                   engines of a queue the same\n"
    "  --help           print this and exit\n";

int refuse(const std::string& why) {
  std::cerr << "quiltmere-engine: " << why << "\n" << kUsage;
  return EXIT_FAILURE;
}

}  // namespace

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
  const Held held = [&] { return queue.HoldsTask(pop.jobId, pop.taskId); };
  switch (pop.task->GetType()) {
    case job::TaskType::AeroTriangulation:
      return runAerotriangulation(pop, held);
    case job::TaskType::Production:
      return runTile(
          pop,
          [&](float percent) {
            return queue.UpdateTaskProgress(pop.jobId, pop.taskId, {}, percent);
          },
          held);
    default:
      return Outcome::Failed(kNoRasters);
  }
}

/// Claims one task and carries it out. False when there was none, or the engine is paused.
bool takeTask(job::FileJobTaskManager& queue, std::int32_t port, EngineState& state) {
  job::PoppedTask pop;
  // To the queue no kinds at all would be every kind.
  const std::vector<job::TaskType> kinds = state.GetKinds();
  if (state.IsPaused() || kinds.empty() || !queue.PopTask(pop, kinds, port)) return false;
  // Another engine may have started it after all.
  if (!queue.StartTask(pop.jobId, pop.taskId, L"", {})) return true;

  state.SetProject(toWide(pop.job->GetProjectLocation().path.filename()));
  const Outcome outcome = run(queue, pop);
  state.SetProject({});
  if (outcome.stopped) {
    std::cout << concat("stopped ", pop.jobId, "\n") << std::flush;
    return true;
  }
  job::FeedbackUpdate update;
  update.message = outcome.message;
  const auto result = outcome.completed ? job::TaskResult::Completed : job::TaskResult::Failed;
  // The queue refuses the end of a task that another engine has taken over meanwhile.
  const bool ended =
      queue.EndTask(pop.jobId, pop.taskId, result, update, outcome.completed ? 100 : 0, nullptr,
                    !outcome.completed, kEndTaskTries);
  const char* said = !ended ? "not ended " : outcome.completed ? "completed " : "failed ";
  std::cout << concat(said, pop.jobId, " ", outcome.message, "\n") << std::flush;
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
  EngineState state(
      {job::TaskType::AeroTriangulation, job::TaskType::Production, job::TaskType::Raster});
  std::unique_ptr<Presence> presence;
  try {
    presence =
        std::make_unique<Presence>(Presence::Identity{static_cast<std::uint16_t>(port),
                                                      toWide(queueFolder), queue->GetLockType()},
                                   state);
  } catch (const std::exception& error) {
    // Engines on one computer tell themselves apart by their ports, in their machine files and to
    // the engine manager: a second one on a port that is taken would pass for the first.
    return refuse(concat("port ", port, " is taken (", error.what(), "); give another PORT"));
  }
  const MachineFile machine(queue->GetLayout(), port, refreshPeriod, offline);
  while (!stopRequested) {
    // A task claimed while the machine file is stale would be taken back by the next runner.
    if (!machine.IsFresh() || !takeTask(*queue, port, state))
      std::this_thread::sleep_for(kIdlePause);
  }
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace quiltmere::engine

int main(int argc, char** argv) {
  using namespace quiltmere;
  bool create = false;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << kUsage;
      return EXIT_SUCCESS;
    }
    if (argument == "--create") {
      create = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return refuse("unknown option " + argument);
    } else {
      arguments.push_back(argument);
    }
  }
  if (arguments.empty() || arguments.size() > 3) return refuse("give a queue folder");
  const auto port =
      arguments.size() >= 2 ? parseNumber<std::int32_t>(arguments[1]) : job::kDefaultRunnerPort;
  const auto offline = arguments.size() >= 3 ? parseNumber<std::int64_t>(arguments[2])
                                             : job::QueueTiming().offlineThreshold.count();
  if (!port || *port < 1 || *port > UINT16_MAX) return refuse("PORT is a number from 1 to 65535");
  if (!offline || *offline < 1) return refuse("OFFLINE-SECONDS is a whole number above 0");
  // A mistyped folder would otherwise be served as a new, empty queue that no client ever fills.
  const Path queueFolder(arguments[0]);
  if (!create && !isFolder(queueFolder)) {
    return refuse("there is no queue folder " + arguments[0] + "; give --create to make one");
  }
  std::signal(SIGINT, engine::requestStop);
  std::signal(SIGTERM, engine::requestStop);
  return engine::serve(queueFolder, *port, std::chrono::seconds(*offline));
}
