#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "job/Connection.h"
#include "job/Job.h"

namespace quiltmere::job {

/// A task that a runner has claimed.
struct PoppedTask {
  /// When it is set before `PopTask`, no other job is considered.
  std::wstring jobId;
  std::string taskId;
  /// The job as it was saved with the claim. It holds no lock, and does not follow later changes.
  RefPtr<Job> job;
  /// The task, with its properties.
  RefPtr<Task> task;
  /// The times of the job.
  Time runStartTime;
  Time runEndTime;
};

struct JobRunningInfo {
  std::wstring jobId;
  std::wstring description;
  Time runStartTime;
  Time runEndTime;
  ProjectLocation location;
  JobPriority priority = JobPriority::Medium;
  std::int32_t taskNumFailed = 0;
};

/// The jobs of a queue. A `mask` holds the statuses under which a job is looked for.
class IJobManager {
 public:
  virtual ~IJobManager() = default;

  /// Adds the tasks of `subJob` to a planned or running job, under the task `parentId` (empty:
  /// under none).
  virtual bool AddSubJob(const std::wstring& jobId, const std::string& parentId,
                         const Job* subJob) = 0;

  /// Plans a new job with the tasks of `job`. The connection gives "Server" and "Description", and
  /// may give "Item". The ID joins the description, the name and the first second from now that
  /// no job of that name has taken. With "KeepJobID" it is the name, and the call fails when a job
  /// has this ID already: no job replaces another.
  virtual bool SubmitJob(const Connection* connection, const std::wstring& name, const Job* job,
                         JobPriority priority, std::wstring& jobId) = 0;

  virtual bool IsConnected() const = 0;

  /// `taskNumFailed` is left alone when the job has no such task.
  virtual bool GetTaskInfo(const std::wstring& jobId, const std::string& taskId,
                           JobRunningInfo& info, Status mask) = 0;

  /// Claims a task of one of `types` (empty: of any type) for the runner at `port` of this
  /// computer, as which this manager acts from now on. Running jobs come first, then planned ones
  /// by priority and ID. A running task is handed out when its runner is offline, or is this one.
  ///
  /// Several runners may claim one task: run it only when `StartTask` succeeds.
  virtual bool PopTask(PoppedTask& pop, const std::vector<TaskType>& types, std::int32_t port) = 0;

  /// Reads a feedback file without looking into the queue; of a planned job, only the status. It
  /// fails at once, and without a line of its own, when there is no such file. One that cannot be
  /// read counts as a running job's.
  virtual bool GetJobFeedbackByPath(const Path& path, JobFeedbackRecord& record) = 0;

  /// A job whose feedback file is missing or cannot be read counts as running.
  virtual bool GetJobFeedback(const std::wstring& jobId, JobFeedbackRecord& record) = 0;

  virtual bool SaveJobFeedback(const std::wstring& jobId, const JobFeedbackRecord& record) = 0;

  /// Whether the folders of all statuses and priorities exist.
  virtual bool CheckQueue() const = 0;

  /// Gives a job a status whatever its tasks say. A planned or running job can be cancelled even
  /// when its file cannot be read. Its feedback then says so once a manager that has met the job
  /// before, or a reader of the feedback that knows the job, brings it up to date.
  virtual bool ChangeJobStatus(const std::wstring& jobId, Status status,
                               const FeedbackUpdate& update, Status mask) = 0;

  /// Lists the jobs, each with the status of the folder that holds it.
  virtual bool GetJobIds(std::map<std::wstring, Status>& ids, Status mask) const = 0;

  /// The location of a job that this manager has handled or, with `loadWhenMissing`, of any job.
  /// Empty when it is not known.
  virtual ProjectLocation GetJobLocation(const std::wstring& jobId, bool loadWhenMissing) = 0;
};

}  // namespace quiltmere::job
