#include <cstdlib>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "foundation/Guard.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "job/FileJobTaskManager.h"
#include "job/JobFileOrder.h"
#include "job/JobId.h"

namespace quiltmere::job {
namespace {

/// A task whose properties cannot be read fails when it has this many failures.
constexpr std::int32_t kMostFailures = 10;

bool hasJustBegun(const Job& job, std::chrono::seconds guard) {
  const RunInfo& run = job.GetRunInfo();
  return !run.runStartTime.is_special() && run.runEndTime.is_special() &&
         std::abs((utcNow() - run.runStartTime).total_seconds()) < guard.count();
}

bool hasEnded(const Job& job) {
  return (job.GetStatus() & (kCancelled | kMarker | kCompleted | kFailed)) != 0;
}

/// Whether a job among the planned ones has run, and was put there to run again. One whose claimant
/// died before moving it has not, and must keep the tasks that were added to it.
bool wasPutBack(const Job& job) {
  if (job.GetStatus() == kRunning) return TaskGroups(job.GetTasks()).GetStatus() != kPlanned;
  return job.GetStatus() != kPlanned;
}

}  // namespace

class FileJobTaskManager::Dispatch {
 public:
  Dispatch(FileJobTaskManager& queue, PoppedTask& pop, const std::vector<TaskType>& types)
      : queue_(queue), pop_(pop), types_(types) {}

  bool Run() {
    const QueueLayout& layout = queue_.layout_;
    Outcome outcome = SearchFolder(layout.StatusFolderPath(kRunning), kRunning);
    for (const JobPriority priority : {JobPriority::High, JobPriority::Medium, JobPriority::Low}) {
      if (outcome != Outcome::PassedOver) break;
      outcome = SearchFolder(*layout.PriorityFolderPath(priority), kPlanned);
    }
    return outcome == Outcome::Claimed;
  }

 private:
  enum class Outcome { Claimed, PassedOver, SaveFailed };

  std::vector<std::string> ListCandidates(const Path& folder) const {
    if (!pop_.jobId.empty()) return {jobFileName(pop_.jobId)};
    return listJobFileNames(folder).value_or(std::vector<std::string>());
  }

  Outcome SearchFolder(const Path& folder, Status folderStatus) {
    JobFileOrder order(ListCandidates(folder));
    while (const auto name = order.Next()) {
      const Path file = folder / *name;
      const RefPtr<Job> job = Job::Create();
      if (!isFile(file) || !job->Load(file, queue_.lockType_, /*warn=*/false)) continue;
      job->SetPort(queue_.ownPort_);
      const Outcome outcome = SearchJob(*job, folderStatus);
      if (outcome != Outcome::PassedOver) return outcome;
    }
    return Outcome::PassedOver;
  }

  Outcome SearchJob(Job& job, Status folderStatus) {
    if (hasJustBegun(job, queue_.timing_.claimGuard) || !HasWork(job)) return Outcome::PassedOver;
    if (folderStatus == kRunning && hasEnded(job)) {
      // Whoever ended or cancelled the job saved it, but did not get to move it.
      queue_.MoveJob(job);
      return Outcome::PassedOver;
    }
    if (folderStatus == kPlanned && wasPutBack(job)) job.Reset();
    if (folderStatus == kPlanned && hasEnded(job)) {
      // Its tasks are all markers, which need no runner.
      Commit(job);
      return Outcome::PassedOver;
    }

    job.ClassifyTasks(types_);
    const bool takeOver = job.GetReadyTaskIds().empty();
    return ClaimOneOf(job, takeOver ? job.GetRunningTaskIds() : job.GetReadyTaskIds(), takeOver);
  }

  /// Whether the job has tasks, and a project to run them in. An empty job is put away.
  bool HasWork(Job& job) const {
    const Path& project = job.GetProjectLocation().path;
    const bool projectMissing = !pathExists(toForwardSlashes(project));
    if (job.GetTasks().empty() && (!projectMissing || project.empty())) {
      printLine("job task is empty.", job.GetJobFilePath());
      queue_.MoveJobTo(job, queue_.layout_.StatusFolderPath(kCompleted));
      return false;
    }
    if (projectMissing) printLine("job project not exist.", project);
    return !projectMissing;
  }

  /// `taskIds` is a copy, because a refresh of the job changes the sets that it comes from.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  Outcome ClaimOneOf(Job& job, const TaskIds taskIds, bool takeOver) {
    bool changed = false;
    for (const std::string& id : taskIds) {
      Task* task = job.GetTask(id);
      if (!task || (takeOver && !IsAbandoned(*task))) continue;
      if (task->LoadProperty(queue_.lockType_)) return Claim(job, *task, takeOver);
      changed = true;
      if (!CountUnreadableProperty(job, *task)) break;
    }
    return !changed || Commit(job) ? Outcome::PassedOver : Outcome::SaveFailed;
  }

  /// A runner that asks while one of its own tasks is running has been restarted.
  bool IsAbandoned(const Task& task) const {
    if (queue_.IsMyTask(task)) {
      logDebug("Pop a running Task: ", task.GetID());
      return true;
    }
    if (queue_.IsRunnerAlive(task)) return false;
    const RunInfo& run = task.GetRunInfo();
    logDebug("Pop a running Task: ", task.GetID(), ",last runner:", run.runHost,
             ",port:", run.runPort);
    return true;
  }

  /// Returns whether the job can go on.
  static bool CountUnreadableProperty(Job& job, Task& task) {
    job.Refresh();
    task.CountFailure();
    if (task.GetNumFailed() < kMostFailures) return true;
    job.SetTaskStatus(task.GetID(), kFailed, task.GetPercent(), {}, /*increaseFailed=*/false);
    return false;
  }

  Outcome Claim(Job& job, Task& task, bool takeOver) {
    task.GetRunInfo().StampRun(queue_.ownPort_);
    if (takeOver || job.GetGroupStatus() != kRunning) job.GetRunInfo().StampRun(queue_.ownPort_);
    job.SetStatus(kRunning);
    if (!Commit(job)) return Outcome::SaveFailed;
    job.Unlock();

    const RunInfo& run = job.GetRunInfo();
    pop_ = {job.GetID(), task.GetID(), &job, &task, run.runStartTime, run.runEndTime};
    return Outcome::Claimed;
  }

  bool Commit(Job& job) {
    if (queue_.SaveJob(job) && queue_.MoveJob(job)) return true;
    logDebug("save or move job failed.", job.GetJobFilePath());
    return false;
  }

  FileJobTaskManager& queue_;
  PoppedTask& pop_;
  const std::vector<TaskType>& types_;
};

bool FileJobTaskManager::PopTask(PoppedTask& pop, const std::vector<TaskType>& types,
                                 std::int32_t port) {
  ownPort_ = port;
  return guarded([&] { return checkJobId(pop.jobId) && Dispatch(*this, pop, types).Run(); });
}

}  // namespace quiltmere::job
