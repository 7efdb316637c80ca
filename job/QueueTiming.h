#pragma once

#include <chrono>

namespace quiltmere::job {

/// The queue's pauses and thresholds.
struct QueueTiming {
  /// How long other runners leave a job alone after it began, so that its claimant can start.
  std::chrono::seconds claimGuard{2};
  /// How far a runner's machine file may lag behind the asker's before it counts as offline.
  std::chrono::seconds offlineThreshold{3600};
  /// The pauses after a machine file was not found, a feedback file was not read, and `EndTask`
  /// did not open its job.
  std::chrono::milliseconds machineFilePause{500};
  std::chrono::milliseconds feedbackPause{1000};
  std::chrono::milliseconds endTaskPause{200};
  /// How long opening a queue waits for the lock of its settings, which anyone who may write the
  /// queue can hold for ever.
  std::chrono::milliseconds settingsLockWait{10'000};
  /// How long a runner leaves a job alone after its claim could not be saved, so that a share
  /// that fails for a while fails no job, and a job that can never be claimed costs few lines.
  std::chrono::milliseconds claimRetryPause{20'000};
  /// How long a runner waits for the lock of its own machine file, to read its time against
  /// another runner's. Only the runner itself takes it, so one that is held for longer is a process
  /// that hangs, or the lock folder of a runner that was killed, and the other runner counts as
  /// alive. Each running task of another runner would otherwise cost that long at every look.
  std::chrono::milliseconds machineFileLockWait{1000};
  /// How long a job's feedback file's lock is waited for, once for each read or write. Both take
  /// milliseconds, so a lock held for longer is one of a process that was paused or hangs.
  std::chrono::milliseconds feedbackLockWait{10'000};
};

}  // namespace quiltmere::job
