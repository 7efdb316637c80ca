#include <thread>

#include "foundation/text/Log.h"
#include "job/FileJobTaskManager.h"
#include "job/SubJob.h"

namespace quiltmere::job {
namespace {

std::optional<Status> statusAfter(TaskResult result) {
  switch (result) {
    case TaskResult::Completed:
      return kCompleted;
    case TaskResult::Failed:
      return kFailed;
    case TaskResult::Retry:
      return kPlanned;
  }
  return std::nullopt;
}

RefPtr<Job> openUncancelledJob(FileJobTaskManager& queue, const std::wstring& jobId,
                               std::int32_t tries, std::chrono::milliseconds pause) {
  for (std::int32_t attempt = 0; attempt < tries; ++attempt) {
    if (Job* job = queue.GetJob(jobId, kPlanned | kRunning | kCompleted | kFailed)) return job;
    logWarning("[EndTask] Open Job Failed,retrying");
    std::this_thread::sleep_for(pause);
  }
  return nullptr;
}

}  // namespace

bool FileJobTaskManager::WasTakenOver(const Task& task) const {
  // A runner that was thought offline, a suspended laptop for instance, learns here that another
  // one has claimed its task since. Its reports would mix two runs of one task.
  if (task.GetRunInfo().runMachineId.empty() || IsMyTask(task)) return false;
  const RunInfo& run = task.GetRunInfo();
  logWarning("task ", task.GetID(), " was taken over by ", run.runHost, ",port:", run.runPort);
  return true;
}

bool FileJobTaskManager::StartTask(const std::wstring& jobId, const std::string& taskId,
                                   const std::wstring& logFileName, const FeedbackUpdate& update) {
  const RefPtr<Job> job = GetJob(jobId, kRunning);
  Task* task = job ? job->GetTask(taskId) : nullptr;
  if (!task) return false;
  if (!task->HasStatus(kNoStatus, kCompleted | kFailed)) {
    return failWithWarning("task has already ended:", taskId);
  }
  if (task->HasStatus(kRunning) && !IsMyTask(*task)) {
    return failWithWarning("task was started by another runner:", taskId);
  }

  task->SetLogFileName(logFileName);
  FeedbackUpdate start = update;
  if (start.message.empty()) start.message = task->GetMessage();
  return job->SetTaskProgress(taskId, start, 0) &&
         job->SetTaskStatus(taskId, kRunning, 0, {}, /*increaseFailed=*/false) && SaveJob(*job) &&
         MoveJob(*job);
}

bool FileJobTaskManager::StartTask(Job* job, const std::string& taskId,
                                   const std::wstring& logFileName, const FeedbackUpdate& update) {
  if (!job) return false;
  // Saving the caller's copy would undo whatever has happened since, a cancellation for instance.
  job->Unlock();
  return StartTask(job->GetID(), taskId, logFileName, update);
}

bool FileJobTaskManager::HoldsTask(const std::wstring& jobId, const std::string& taskId) {
  const RefPtr<Job> job = GetJob(jobId, kRunning);
  const Task* task = job ? job->GetTask(taskId) : nullptr;
  return task && task->HasStatus(kRunning) && !WasTakenOver(*task);
}

bool FileJobTaskManager::UpdateTaskProgress(const std::wstring& jobId, const std::string& taskId,
                                            const FeedbackUpdate& update, float percent) {
  const RefPtr<Job> job = GetJob(jobId, kRunning);
  const Task* task = job ? job->GetTask(taskId) : nullptr;
  if (!task || WasTakenOver(*task)) return false;
  if (!job->SetTaskProgress(taskId, update, percent)) {
    return fail("[Update] Update Task Progress Failed!");
  }
  if (!SaveJob(*job)) return fail("[Update] Save Job Failed!");
  return MoveJob(*job) || fail("[Update] Move Job Failed!");
}

bool FileJobTaskManager::EndTask(const std::wstring& jobId, const std::string& taskId,
                                 TaskResult result, const FeedbackUpdate& update, float percent,
                                 const Job* subJob, bool increaseFailed, std::int32_t tries) {
  const RefPtr<Job> job = openUncancelledJob(*this, jobId, tries, timing_.endTaskPause);
  if (!job) return fail("[EndTask] Open Job Failed");
  const Task* task = job->GetTask(taskId);
  if (!task) return fail("[EndTask] GetTask Failed,taskid:", taskId);
  if (WasTakenOver(*task)) return false;
  const auto status = statusAfter(result);
  if (!status) return fail("[EndTask] status invalid:", result);

  if (result == TaskResult::Retry) job->RemoveDescendants(taskId);
  if (subJob && !MergeSubJob(*job, taskId, *subJob, lockType_)) {
    return fail("[EndTask] end task when add subjob failed");
  }
  if (!job->SetTaskStatus(taskId, *status, percent, update, increaseFailed)) {
    return fail("[EndTask] Update Task Status Failed!");
  }
  if (!SaveJob(*job)) return fail("[EndTask] Save Job Failed!");
  return MoveJob(*job) || fail("[EndTask] Move Job Failed!");
}

}  // namespace quiltmere::job
