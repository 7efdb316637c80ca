#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "job/IJobManager.h"
#include "job/ITaskManager.h"
#include "job/QueueLayout.h"
#include "job/QueueTiming.h"

namespace quiltmere::job {

/// A queue in a folder that clients and runners share, without a server.
///
/// A job is one file, in the folder of its status. Every change loads the file under its lock,
/// writes the new file beside it, then the feedback, replaces the file, and then renames it.
/// Wherever a process dies, each job is therefore whole and in exactly one folder, and a change
/// whose feedback cannot be written leaves the job as it was. `PopTask` picks up from there.
///
/// A manager belongs to one thread at a time: give each thread a `Clone`.
class FileJobTaskManager final : public IJobManager, public ITaskManager, public Referenced {
 public:
  /// Opens the queue that the connection's "JobQueueDir" names, or else this user's default queue,
  /// and makes its folders. The connection may be null. Null on failure.
  static FileJobTaskManager* Create(const Connection* connection, const QueueTiming& timing = {});
  FileJobTaskManager* Clone() const;

  const QueueLayout& GetLayout() const { return layout_; }
  LockType GetLockType() const { return lockType_; }

  /// The job with its current feedback, or null. It holds its file's lock: let go of it soon, and
  /// before any other call on the same job. `state` tells what became of its file.
  Job* GetJob(const std::wstring& jobId, Status mask, JobFileState* state = nullptr);

  bool AddSubJob(const std::wstring& jobId, const std::string& parentId,
                 const Job* subJob) override;
  bool SubmitJob(const Connection* connection, const std::wstring& name, const Job* job,
                 JobPriority priority, std::wstring& jobId) override;
  /// As `SubmitJob` without "KeepJobID", with the ID of the first second from `firstSecond` on
  /// that no job has taken: a caller that chose the ID beforehand gets it unless another job took
  /// it meanwhile.
  bool SubmitJobFrom(const Connection* connection, const std::wstring& name, const Job* job,
                     JobPriority priority, const Time& firstSecond, std::wstring& jobId);
  bool IsConnected() const override { return true; }
  bool GetTaskInfo(const std::wstring& jobId, const std::string& taskId, JobRunningInfo& info,
                   Status mask) override;
  bool PopTask(PoppedTask& pop, const std::vector<TaskType>& types, std::int32_t port) override;
  bool GetJobFeedbackByPath(const Path& path, JobFeedbackRecord& record) override;
  /// As the other, for the job of this ID, whose feedback is made to agree with the folder of its
  /// file. A job file that no runner could read, and that was therefore put among the failed or
  /// cancelled jobs by its name, leaves feedback that still says planned or running: only the file
  /// told where the feedback lies.
  bool GetJobFeedbackByPath(const Path& path, const std::wstring& jobId, JobFeedbackRecord& record);
  bool GetJobFeedback(const std::wstring& jobId, JobFeedbackRecord& record) override;
  bool SaveJobFeedback(const std::wstring& jobId, const JobFeedbackRecord& record) override;
  bool CheckQueue() const override { return layout_.HasJobFolders(); }
  bool ChangeJobStatus(const std::wstring& jobId, Status status, const FeedbackUpdate& update,
                       Status mask) override;
  bool GetJobIds(std::map<std::wstring, Status>& ids, Status mask) const override;
  ProjectLocation GetJobLocation(const std::wstring& jobId, bool loadWhenMissing) override;

  bool StartTask(const std::wstring& jobId, const std::string& taskId,
                 const std::wstring& logFileName, const FeedbackUpdate& update) override;
  bool StartTask(Job* job, const std::string& taskId, const std::wstring& logFileName,
                 const FeedbackUpdate& update) override;
  bool EndTask(const std::wstring& jobId, const std::string& taskId, TaskResult result,
               const FeedbackUpdate& update, float percent, const Job* subJob, bool increaseFailed,
               std::int32_t tries) override;
  bool UpdateTaskProgress(const std::wstring& jobId, const std::string& taskId,
                          const FeedbackUpdate& update, float percent) override;
  /// Whether this runner still runs the task: it is running, and no other runner has claimed it
  /// since, while this one was thought offline. Changes nothing. A runner asks before it writes
  /// results, which would otherwise overwrite those of the runner that took over.
  bool HoldsTask(const std::wstring& jobId, const std::string& taskId);

 private:
  /// One `PopTask` call's search for a task (TaskDispatch.cpp).
  class Dispatch;

  explicit FileJobTaskManager(const QueueTiming& timing) : timing_(timing) {}
  bool Init(const Connection* connection);

  RefPtr<Job> LoadJob(const std::wstring& jobId, Status mask, JobFileState* state = nullptr) const;
  bool SaveJob(const Job& job);
  bool MoveJob(Job& job) const;
  /// Moves the job's file into `folder`, unless that is not the queue's own.
  bool MoveJobTo(Job& job, const Path& folder) const;

  // JobSubmission.cpp
  enum class Placement { Placed, IdTaken, Failed };
  /// `firstSecond` is that of the first ID to try; without it, the submission time, or the name
  /// under "KeepJobID".
  bool Submit(const Connection* connection, const std::wstring& name, const Job* submitted,
              JobPriority priority, const std::optional<Time>& firstSecond, std::wstring& jobId);
  /// Writes the job under its ID, unless a job has that ID: the ID is claimed under its lock.
  Placement PlaceJob(Job& job);
  /// Cancels a job of the mask's planned or running folders whose file cannot be read.
  bool CancelByName(const std::wstring& jobId, Status mask) const;

  // FeedbackQueries.cpp
  bool LoadJobFeedback(Job& job);
  bool ReadJobFeedback(const std::wstring& jobId, const ProjectLocation& location,
                       JobFeedbackRecord& record) const;
  /// Brings feedback that still says planned or running up to date with the folder of a job that
  /// was put among the failed or cancelled ones by its name, also in its file.
  void MatchFolder(const Path& path, const std::wstring& jobId, JobFeedbackRecord& record);
  /// Why a job among the failed ones failed, as its file tells, or that it cannot be read.
  std::wstring FailureOf(const Path& failedJobFile) const;

  // RunnerLiveness.cpp
  bool IsMyTask(const Task& task) const;
  /// Whether another runner has claimed the task since this one did (TaskReports.cpp).
  bool WasTakenOver(const Task& task) const;
  /// In doubt the answer is yes, so that no task runs twice.
  bool IsRunnerAlive(const Task& task) const;

  /// By job ID.
  std::map<std::wstring, ProjectLocation> locations_;
  /// Claims of a job's tasks that could not be saved, in a row.
  struct FailedClaims {
    int count = 0;
    std::chrono::steady_clock::time_point last;
    /// `savedClaims_` at the first.
    std::uint64_t savedBefore = 0;
  };
  /// By job ID.
  std::map<std::wstring, FailedClaims> failedClaims_;
  /// Claims that this manager saved: a queue where none can be saved, on a full disk for instance,
  /// fails no job for it.
  std::uint64_t savedClaims_ = 0;
  /// The size and time of each job file that a later version of the queue wrote, as this runner
  /// passed it over: it is read again only once it has changed.
  std::map<Path, std::pair<std::uint64_t, FileTime>> tooNew_;
  QueueLayout layout_;
  LockType lockType_ = LockType::FileLock;
  QueueTiming timing_;
  /// Tells this runner from the others on its computer.
  std::int32_t ownPort_ = kDefaultRunnerPort;
};

}  // namespace quiltmere::job
