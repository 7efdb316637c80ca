#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "job/FeedbackFile.h"
#include "job/FileJobTaskManager.h"
#include "job/JobId.h"
#include "job/SubJob.h"

namespace quiltmere::job {
namespace {

/// A job without ID or tasks for what the connection describes; null when it lacks something.
RefPtr<Job> describeJob(const Connection* connection) {
  if (!connection) return nullptr;
  const std::wstring project = connection->GetProperty(Connection::kServer).value_or(L"");
  const std::wstring item = connection->GetProperty(Connection::kItem).value_or(L"");
  const auto description = connection->GetProperty(Connection::kDescription);
  if (project.empty() || !description) return nullptr;

  RefPtr<Job> job = Job::Create();
  job->SetProjectLocation({toPath(project), toPath(item)});
  job->SetDescription(*description);
  job->GetRunInfo().StampSubmit();
  return job;
}

/// A job of markers alone is complete when it is submitted. It goes where completed jobs are, or
/// it would be listed as planned, and read again by every runner that looks for work. A job without
/// tasks stays among the planned ones until a runner puts it away.
bool isFinished(const Job& job) { return !job.GetTasks().empty() && job.GetStatus() == kCompleted; }

}  // namespace

bool FileJobTaskManager::SubmitJob(const Connection* connection, const std::wstring& name,
                                   const Job* submitted, JobPriority priority,
                                   std::wstring& jobId) {
  return Submit(connection, name, submitted, priority, std::nullopt, jobId);
}

bool FileJobTaskManager::SubmitJobFrom(const Connection* connection, const std::wstring& name,
                                       const Job* submitted, JobPriority priority,
                                       const Time& firstSecond, std::wstring& jobId) {
  return Submit(connection, name, submitted, priority, firstSecond, jobId);
}

bool FileJobTaskManager::Submit(const Connection* connection, const std::wstring& name,
                                const Job* submitted, JobPriority priority,
                                const std::optional<Time>& firstSecond, std::wstring& jobId) {
  const RefPtr<Job> job = describeJob(connection);
  if (!job) return fail("connection is invalid");
  const bool keepId = !firstSecond && connection->GetProperty(Connection::kKeepJobID).has_value();
  std::optional<Time> idTime;
  if (!keepId) idTime = firstSecond.value_or(job->GetRunInfo().submitTime);
  if (!submitted || name.empty()) return fail("job is null or job name is empty");
  if (!layout_.PriorityFolderPath(priority)) return fail("job priority is not support:", priority);
  job->SetJobPriority(priority);

  const auto idOf = [&] { return idTime ? makeJobId(job->GetDescription(), name, *idTime) : name; };
  job->SetID(idOf());
  const ProjectLocation& location = job->GetProjectLocation();
  if (!checkJobId(job->GetID()) || !checkSubPath(location) || !checkStoredForm(location)) {
    return false;
  }

  if (!MergeSubJob(*job, kSubmissionParentId, *submitted, lockType_)) return false;
  job->Refresh();

  Placement placement = Placement::Failed;
  while ((placement = PlaceJob(*job)) == Placement::IdTaken && idTime) {
    *idTime += boost::posix_time::seconds(1);
    job->SetID(idOf());
  }
  if (placement == Placement::IdTaken) return fail("job id is taken:", job->GetID());
  if (placement == Placement::Failed) return fail("save job failed:", job->GetID());
  jobId = job->GetID();
  return true;
}

FileJobTaskManager::Placement FileJobTaskManager::PlaceJob(Job& job) {
  const auto locate = [&] { return layout_.Locate(job.GetID(), kAnyStatus); };
  if (locate()) return Placement::IdTaken;

  const std::string name = jobFileName(job.GetID());
  const Path target = (isFinished(job) ? layout_.StatusFolderPath(job.GetStatus())
                                       : *layout_.PriorityFolderPath(job.GetJobPriority())) /
                      name;
  const Path planned = layout_.StatusFolderPath(kPlanned);
  for (const Path& folder : {target.parent_path(), planned}) {
    if (!layout_.IsOwnFolder(folder)) {
      logError("queue folder is a link:", folder);
      return Placement::Failed;
    }
  }

  // The job file's lock depends on its folder, so it does not exclude a submission of the same ID
  // with another priority. This one does, and a job that appears while we wait keeps its ID.
  SemaphoreFile idLock(planned / name, lockType_);
  if (!idLock.Lock(LockMode::Exclusive, kJobFileWait)) return Placement::Failed;
  if (locate()) return Placement::IdTaken;
  job.SetJobFilePath(target);
  if (!job.Lock(lockType_)) return Placement::Failed;
  return SaveJob(job) && job.Move(target, lockType_) ? Placement::Placed : Placement::Failed;
}

bool FileJobTaskManager::AddSubJob(const std::wstring& jobId, const std::string& parentId,
                                   const Job* subJob) {
  const RefPtr<Job> job = GetJob(jobId, kPlanned | kRunning);
  if (!job) return fail("Get Job Failed");
  if (!parentId.empty() && !job->GetTask(parentId)) return fail("Get Task Failed");
  if (!subJob || !MergeSubJob(*job, parentId, *subJob, lockType_)) return fail("Add SubJob Failed");
  return SaveJob(*job) || fail("Save Job Failed");
}

bool FileJobTaskManager::ChangeJobStatus(const std::wstring& jobId, Status status,
                                         const FeedbackUpdate& update, Status mask) {
  JobFileState state = JobFileState::Missing;
  const RefPtr<Job> job = GetJob(jobId, mask, &state);
  if (!job) {
    logWarning("open job:", jobId, " failed");
    // A lock that was not given in the time waited would not be given to a second wait either.
    return status == kCancelled && state != JobFileState::Locked && CancelByName(jobId, mask);
  }
  job->ChangeStatus(status, update);
  return SaveJob(*job) && MoveJob(*job);
}

bool FileJobTaskManager::CancelByName(const std::wstring& jobId, Status mask) const {
  if (!checkJobId(jobId)) return false;
  const JobFolder* folder = layout_.Locate(jobId, mask & (kPlanned | kRunning));
  if (!folder) return false;
  const std::string name = jobFileName(jobId);
  const Path from = folder->path / name;
  const Path cancelled = layout_.StatusFolderPath(kCancelled) / name;
  SemaphoreFile lock(from, lockType_);
  if (!lock.Lock(LockMode::Exclusive, kJobFileWait) ||
      !renameFileWithRetry(from, cancelled, kJobFileWait)) {
    return false;
  }

  // Only the job file tells where the feedback lies, unless this manager has met the job before.
  // Otherwise a client that knows the feedback file brings it up to date when it reads it
  // (`GetJobFeedbackByPath` with the job's ID).
  const auto known = locations_.find(jobId);
  if (known == locations_.end() || known->second.path.empty()) {
    logWarning("the cancellation of the unreadable job is left to its feedback's readers:", jobId);
    return true;
  }
  const Path feedbackFile = FeedbackFilePath(jobId, known->second);
  JobFeedbackRecord record;
  if (readFeedbackFile(feedbackFile, record, lockType_, timing_.feedbackPause,
                       timing_.feedbackLockWait) != FeedbackRead::Read) {
    record = {};
  }
  record.status = kCancelled;
  if (prepareJobFolder(known->second) &&
      writeFeedbackFile(feedbackFile, record, lockType_, timing_.feedbackLockWait)) {
    return true;
  }
  // A job that a client sees running must not lie among the cancelled ones.
  renameFileWithRetry(cancelled, from, kJobFileWait);
  return fail("the cancellation of the job cannot be recorded:", jobId);
}

}  // namespace quiltmere::job
