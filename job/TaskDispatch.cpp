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

/// The most job files of a later version that a runner remembers having passed over.
constexpr std::size_t kMostRememberedFiles = 10'000;
/// A task whose properties cannot be read fails when it has this many failures.
constexpr std::int32_t kMostFailures = 10;
/// A job whose claims could not be saved this many times in a row, a pause apart, while those of
/// other jobs could, as when a folder stands where its part file or its feedback's goes, is put
/// among the failed jobs.
constexpr int kMostFailedClaims = 3;
/// The message of such a job, for clients.
constexpr wchar_t kUnclaimableJobMessage[] =
    L"no engine could take the job: its files cannot be written";

bool hasJustBegun(const Job& job, std::chrono::seconds guard) {
  const RunInfo& run = job.GetRunInfo();
  return !run.runStartTime.is_special() && run.runEndTime.is_special() &&
         std::abs((utcNow() - run.runStartTime).total_seconds()) < guard.count();
}

/// The size and last write time of a regular file; none for anything else.
std::optional<std::pair<std::uint64_t, FileTime>> stampOf(const Path& file) {
  const auto size = fileSize(file);
  const auto time = lastWriteTime(file);
  if (!size || !time) return std::nullopt;
  return std::make_pair(*size, *time);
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
    if (SearchFolder(layout.StatusFolderPath(kRunning), kRunning)) return true;
    for (const JobPriority priority : {JobPriority::High, JobPriority::Medium, JobPriority::Low}) {
      if (SearchFolder(*layout.PriorityFolderPath(priority), kPlanned)) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> ListCandidates(const Path& folder) const {
    if (!pop_.jobId.empty()) return {jobFileName(pop_.jobId)};
    return listJobFileNames(folder).value_or(std::vector<std::string>());
  }

  /// Whether a task of a job in the folder was claimed. A job that cannot be claimed now, whatever
  /// the reason, is passed over: one job never holds up the others.
  bool SearchFolder(const Path& folder, Status folderStatus) {
    JobFileOrder order(ListCandidates(folder));
    while (const auto name = order.Next()) {
      // A folder replaced by a link, before the walk or during it, would hand out the jobs of
      // wherever it leads, another queue's for instance, and move them here.
      if (!queue_.layout_.IsOwnFolder(folder)) return fail("queue folder is a link:", folder);
      const Path file = folder / *name;
      const auto stamp = stampOf(file);
      if (!stamp) {
        queue_.tooNew_.erase(file);
        continue;
      }
      // Files that others plant and remove would otherwise be remembered for ever.
      if (queue_.tooNew_.size() > kMostRememberedFiles) queue_.tooNew_.clear();
      const auto tooNew = queue_.tooNew_.find(file);
      if (tooNew != queue_.tooNew_.end() && tooNew->second == *stamp) continue;
      const RefPtr<Job> job = Job::Create();
      // A lock that is held is another runner at work on the job, or a process that hangs; either
      // way this runner has better things to do than to wait.
      const JobFileState state = job->Open(file, queue_.lockType_, /*warn=*/false, Timeout::zero());
      // A file that could not be read just now may be sound: only a damaged one is put away.
      if (state == JobFileState::Unreadable) PutAwayUnreadable(*job, file);
      // Another version's runners will take it, so reading it at every look only costs time.
      if (state == JobFileState::TooNew) queue_.tooNew_[file] = *stamp;
      if (state != JobFileState::Loaded) continue;
      queue_.tooNew_.erase(file);
      job->SetPort(queue_.ownPort_);
      if (SearchJob(*job, folderStatus)) return true;
    }
    return false;
  }

  /// No runner will ever read the file, so that it would be read, and reported, at every search.
  /// Among the failed jobs it tells clients what became of the job. Its feedback cannot be written
  /// here, since only the file knew where it lies; `ReconcileFeedback` writes it.
  void PutAwayUnreadable(Job& job, const Path& file) const {
    const Path failed = queue_.layout_.StatusFolderPath(kFailed) / file.filename();
    job.SetJobFilePath(file);
    if (pathExists(failed) || !job.Move(failed, queue_.lockType_)) {
      logError("cannot put the unreadable job file among the failed jobs:", file);
      return;
    }
    logError("job file cannot be read, put among the failed jobs:", failed);
  }

  /// Its file is renamed, which needs no part file; its feedback is written where it can be.
  void PutAwayUnclaimable(Job& job) const {
    queue_.failedClaims_.erase(job.GetID());
    const Path failed = queue_.layout_.StatusFolderPath(kFailed) / job.GetJobFilePath().filename();
    FeedbackUpdate update;
    update.message = kUnclaimableJobMessage;
    job.ChangeStatus(kFailed, update);
    job.Save();
    queue_.SaveJobFeedback(job.GetID(), job.GetFeedback());
    if (pathExists(failed) || !job.Move(failed, queue_.lockType_)) {
      logError("cannot put the job that no runner can take among the failed jobs:",
               job.GetJobFilePath());
      return;
    }
    logError("job cannot be claimed, put among the failed jobs:", failed);
  }

  bool IsResting(const Job& job) const {
    const auto failed = queue_.failedClaims_.find(job.GetID());
    return failed != queue_.failedClaims_.end() &&
           std::chrono::steady_clock::now() - failed->second.last < queue_.timing_.claimRetryPause;
  }

  bool SearchJob(Job& job, Status folderStatus) {
    if (hasJustBegun(job, queue_.timing_.claimGuard) || IsResting(job) || !HasWork(job)) {
      return false;
    }
    if (folderStatus == kRunning && hasEnded(job)) {
      // Whoever ended or cancelled the job saved it, but did not get to move it.
      queue_.MoveJob(job);
      return false;
    }
    if (folderStatus == kPlanned && wasPutBack(job)) job.Reset();
    if (folderStatus == kPlanned && hasEnded(job)) {
      // Its tasks are all markers, which need no runner.
      Commit(job);
      return false;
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
    // A share that is out of reach for the moment fails no job: it is passed over until it is back.
    if (projectMissing && !isAbsent(toForwardSlashes(project))) {
      logDebug("job project out of reach.", project);
    } else if (projectMissing) {
      // No runner could ever work for it, and each would find it again at every look.
      printLine("job project not exist.", project);
      FeedbackUpdate update;
      update.message = L"the project folder does not exist: " + toWide(project);
      job.ChangeStatus(kFailed, update);
      // Its feedback would make the folder again, so only the job's own file tells the failure.
      const Path failed =
          queue_.layout_.StatusFolderPath(kFailed) / job.GetJobFilePath().filename();
      if (!job.Save() || !job.Move(failed, queue_.lockType_)) {
        logDebug("save or move job failed.", job.GetJobFilePath());
      }
    }
    return !projectMissing;
  }

  /// `taskIds` is a copy, because a refresh of the job changes the sets that it comes from.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  bool ClaimOneOf(Job& job, const TaskIds taskIds, bool takeOver) {
    bool changed = false;
    for (const std::string& id : taskIds) {
      Task* task = job.GetTask(id);
      if (!task || (takeOver && !IsAbandoned(*task))) continue;
      if (task->LoadProperty(queue_.lockType_)) return Claim(job, *task, takeOver);
      changed = true;
      if (!CountUnreadableProperty(job, *task)) break;
    }
    if (changed) Commit(job);
    return false;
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

  /// A claim that cannot be saved has not happened: the job is left as it was for the next one,
  /// a few times.
  bool Claim(Job& job, Task& task, bool takeOver) {
    task.GetRunInfo().StampRun(queue_.ownPort_);
    if (takeOver || job.GetGroupStatus() != kRunning) job.GetRunInfo().StampRun(queue_.ownPort_);
    job.SetStatus(kRunning);
    if (!Commit(job)) {
      const auto [failed, first] = queue_.failedClaims_.try_emplace(job.GetID());
      if (first) failed->second.savedBefore = queue_.savedClaims_;
      failed->second.last = std::chrono::steady_clock::now();
      if (++failed->second.count >= kMostFailedClaims &&
          queue_.savedClaims_ > failed->second.savedBefore) {
        PutAwayUnclaimable(job);
      }
      return false;
    }
    ++queue_.savedClaims_;
    queue_.failedClaims_.erase(job.GetID());
    job.Unlock();

    const RunInfo& run = job.GetRunInfo();
    pop_ = {job.GetID(), task.GetID(), &job, &task, run.runStartTime, run.runEndTime};
    return true;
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
