#pragma once

#include <cstdint>
#include <string>

#include "job/Job.h"

namespace quiltmere::job {

enum class TaskResult : std::int32_t {
  Completed = 0,
  Failed = 1,
  /// The task is to be run again, without the tasks that were added under it.
  Retry = 2,
};

/// How a runner reports on a task that it has claimed with `IJobManager::PopTask`.
class ITaskManager {
 public:
  virtual ~ITaskManager() = default;

  /// Marks the task as running under this runner. It fails, and changes nothing, when the job no
  /// longer runs, the task has ended, or another runner has started it.
  virtual bool StartTask(const std::wstring& jobId, const std::string& taskId,
                         const std::wstring& logFileName, const FeedbackUpdate& update) = 0;

  /// The same for the job of which `job` is a copy. That copy gives up its lock, and is otherwise
  /// neither used nor changed.
  virtual bool StartTask(Job* job, const std::string& taskId, const std::wstring& logFileName,
                         const FeedbackUpdate& update) = 0;

  /// Records the task's end, and adds the tasks of `subJob`, if there is one, under it. It tries up
  /// to `tries` times to open the job, and fails for a cancelled one.
  virtual bool EndTask(const std::wstring& jobId, const std::string& taskId, TaskResult result,
                       const FeedbackUpdate& update, float percent, const Job* subJob,
                       bool increaseFailed, std::int32_t tries) = 0;

  /// It fails when the job no longer runs, which is how a runner learns of a cancellation.
  virtual bool UpdateTaskProgress(const std::wstring& jobId, const std::string& taskId,
                                  const FeedbackUpdate& update, float percent) = 0;
};

}  // namespace quiltmere::job
