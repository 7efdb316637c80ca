#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "job/FeedbackFile.h"
#include "job/FileJobTaskManager.h"
#include "job/JobId.h"

namespace quiltmere::job {
namespace {

/// The message of a job whose file no runner could read.
constexpr wchar_t kUnreadableJobMessage[] = L"the job file cannot be read";
/// The message of a job that was put among the failed ones before it could say why.
constexpr wchar_t kPutAwayJobMessage[] = L"no engine could take the job";

}  // namespace

bool FileJobTaskManager::SaveJobFeedback(const std::wstring& jobId,
                                         const JobFeedbackRecord& record) {
  const ProjectLocation location = GetJobLocation(jobId, /*loadWhenMissing=*/true);
  return !location.path.empty() && prepareJobFolder(location) &&
         writeFeedbackFile(FeedbackFilePath(jobId, location), record, lockType_,
                           timing_.feedbackLockWait);
}

bool FileJobTaskManager::ReadJobFeedback(const std::wstring& jobId, const ProjectLocation& location,
                                         JobFeedbackRecord& record) const {
  if (location.path.empty()) return fail("job location is invalid");
  const Path file = FeedbackFilePath(jobId, location);
  const FeedbackRead result =
      readFeedbackFile(file, record, lockType_, timing_.feedbackPause, timing_.feedbackLockWait);
  if (result == FeedbackRead::NoRecord) return fail("Get JobFeedback Property Failed:", file);
  if (result == FeedbackRead::Missing) {
    // Its project was moved away, or the file removed: the job's folder still tells its status.
    const JobFolder* folder = layout_.Locate(jobId, kAnyStatus);
    record.status = folder ? folder->status : kRunning;
  } else if (result == FeedbackRead::Unreadable) {
    logError("Load  feed back Property  Failed:", file);
    record.status = kRunning;
  }
  record.feedbackPath = file;
  return true;
}

bool FileJobTaskManager::LoadJobFeedback(Job& job) {
  const ProjectLocation& location = job.GetProjectLocation();
  if (!location.path.empty()) locations_[job.GetID()] = location;
  return ReadJobFeedback(job.GetID(), location, job.GetFeedback());
}

bool FileJobTaskManager::GetJobFeedback(const std::wstring& jobId, JobFeedbackRecord& record) {
  // As a client that knows the job's feedback file reads it.
  const ProjectLocation location = GetJobLocation(jobId, /*loadWhenMissing=*/true);
  if (location.path.empty()) return fail("job location is invalid");
  const Path file = FeedbackFilePath(jobId, location);
  if (hasPendingMarker(file)) {
    record.status = kPlanned;
    record.feedbackPath = file;
  } else if (!ReadJobFeedback(jobId, location, record)) {
    return false;
  }
  MatchFolder(file, jobId, record);
  return true;
}

bool FileJobTaskManager::GetJobFeedbackByPath(const Path& path, JobFeedbackRecord& record) {
  // A job without feedback is the caller's to tell of, as a missing file is.
  if (path.empty()) return false;
  if (hasPendingMarker(path)) {
    record.status = kPlanned;
  } else {
    // Feedback files are replaced whole, never absent in between: one that is missing stays so.
    // The caller tells of it.
    if (!isFile(path)) return false;
    const FeedbackRead result =
        readFeedbackFile(path, record, lockType_, timing_.feedbackPause, timing_.feedbackLockWait);
    if (result == FeedbackRead::NoRecord) return fail("parse job property failed");
    if (result == FeedbackRead::Missing) return false;
    if (result == FeedbackRead::Unreadable) {
      logDebug("load job property failed");
      record.status = kRunning;
    }
  }
  record.feedbackPath = path;
  return true;
}

bool FileJobTaskManager::GetJobFeedbackByPath(const Path& path, const std::wstring& jobId,
                                              JobFeedbackRecord& record) {
  if (!GetJobFeedbackByPath(path, record)) return false;
  MatchFolder(path, jobId, record);
  return true;
}

void FileJobTaskManager::MatchFolder(const Path& path, const std::wstring& jobId,
                                     JobFeedbackRecord& record) {
  if (record.status & (kCancelled | kCompleted | kFailed) || !checkJobId(jobId)) return;
  const JobFolder* ended = layout_.Locate(jobId, kCancelled | kFailed);
  if (!ended || layout_.Locate(jobId, kPlanned | kRunning)) return;

  record.status = ended->status;
  if (ended->status == kFailed) record.SetMessage(FailureOf(ended->path / jobFileName(jobId)));
  logWarning("the feedback of job ", jobId, " is brought up to date with its folder:", ended->path);
  // A project that is gone is not made again for it.
  if (isFolder(path.parent_path()) &&
      !writeFeedbackFile(path, record, lockType_, timing_.feedbackLockWait)) {
    logWarning("Save feedback Failed");
  }
}

std::wstring FileJobTaskManager::FailureOf(const Path& failedJobFile) const {
  // Files among the failed jobs are only ever renamed into place, so no lock is needed.
  const RefPtr<Job> job = Job::Create();
  if (job->Read(failedJobFile, /*warn=*/false) != JobFileState::Loaded)
    return kUnreadableJobMessage;
  const std::wstring& message = job->GetFeedback().message;
  return job->GetStatus() == kFailed && !message.empty() ? message : kPutAwayJobMessage;
}

bool FileJobTaskManager::GetTaskInfo(const std::wstring& jobId, const std::string& taskId,
                                     JobRunningInfo& info, Status mask) {
  const RefPtr<Job> job = GetJob(jobId, mask);
  if (!job) return false;
  info.jobId = job->GetID();
  info.description = job->GetDescription();
  info.runStartTime = job->GetRunInfo().runStartTime;
  info.runEndTime = job->GetRunInfo().runEndTime;
  info.location = job->GetProjectLocation();
  info.priority = job->GetJobPriority();
  if (const Task* task = job->GetTask(taskId)) info.taskNumFailed = task->GetNumFailed();
  return true;
}

}  // namespace quiltmere::job
