#include <thread>

#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/text/Log.h"
#include "job/FileJobTaskManager.h"

namespace quiltmere::job {
namespace {

constexpr int kMachineFileProbes = 5;

// A runner may be replacing its file just now.
std::error_code awaitMachineFile(const Path& file, std::chrono::milliseconds pause) {
  std::error_code error;
  for (int probe = 0; probe < kMachineFileProbes && (error = probePath(file)); ++probe) {
    std::this_thread::sleep_for(pause);
  }
  return error;
}

std::optional<std::time_t> lastWriteSecond(const Path& file) {
  const auto time = lastWriteTime(file);
  if (!time) return std::nullopt;
  return std::chrono::system_clock::to_time_t(*time);
}

}  // namespace

bool FileJobTaskManager::IsMyTask(const Task& task) const {
  const RunInfo& run = task.GetRunInfo();
  return run.runMachineId == getMachineID() && run.runPort == ownPort_ &&
         run.runHost == getLocalHostName();
}

bool FileJobTaskManager::IsRunnerAlive(const Task& task) const {
  const RunInfo& run = task.GetRunInfo();
  if (run.runMachineId.empty()) {
    logWarning(" task run machine id is empty");
    return true;
  }
  const Path runnerFile = layout_.MachineFilePath(run.runMachineId, run.runHost, run.runPort);
  if (const auto error = awaitMachineFile(runnerFile, timing_.machineFilePause)) {
    return failWithWarning("Machine:", run.runHost, " is offline,file not found:", runnerFile,
                           ",error:", error.message());
  }

  // Our own file stands in for the time, so that only the file server's clock is compared.
  const Path ownFile = layout_.MachineFilePath(getMachineID(), getLocalHostName(), ownPort_);
  SemaphoreFile lock(ownFile, lockType_);
  if (!lock.Lock(LockMode::Shared, timing_.machineFileLockWait)) {
    logError("lock failed:", ownFile);
    return true;
  }
  if (const auto error = probePath(ownFile)) {
    logWarning("myself machine file is missing:", ownFile, ",error:", error.message());
    return true;
  }
  const auto ownTime = lastWriteSecond(ownFile);
  const auto runnerTime = lastWriteSecond(runnerFile);
  const auto threshold = timing_.offlineThreshold.count();
  if (!ownTime || !runnerTime || *ownTime - *runnerTime <= threshold) return true;
  return failWithWarning("my time:", *ownTime, ',', run.runHost, " time:", *runnerTime, " diff is ",
                         *ownTime - *runnerTime, ",large than:", threshold,
                         " second  so we consider ", run.runHost, " is offline");
}

}  // namespace quiltmere::job
