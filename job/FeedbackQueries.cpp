#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "job/FeedbackFile.h"
#include "job/FileJobTaskManager.h"

namespace quiltmere::job {

bool FileJobTaskManager::SaveJobFeedback(const std::wstring& jobId,
                                         const JobFeedbackRecord& record) {
  const ProjectLocation location = GetJobLocation(jobId, /*loadWhenMissing=*/true);
  return !location.path.empty() &&
         writeFeedbackFile(FeedbackFilePath(jobId, location), record, lockType_);
}

bool FileJobTaskManager::ReadJobFeedback(const std::wstring& jobId, const ProjectLocation& location,
                                         JobFeedbackRecord& record) const {
  if (location.path.empty()) return fail("job location is invalid");
  const Path file = FeedbackFilePath(jobId, location);
  const FeedbackRead result = readFeedbackFile(file, record, lockType_, timing_.feedbackPause);
  if (result == FeedbackRead::NoRecord) return fail("Get JobFeedback Property Failed:", file);
  if (result == FeedbackRead::Unreadable) {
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
  return ReadJobFeedback(jobId, GetJobLocation(jobId, /*loadWhenMissing=*/true), record);
}

bool FileJobTaskManager::GetJobFeedbackByPath(const Path& path, JobFeedbackRecord& record) {
  if (path.empty()) return fail("job feedback path is empty");
  if (hasPendingMarker(path)) {
    record.status = kPlanned;
  } else {
    const FeedbackRead result = readFeedbackFile(path, record, lockType_, timing_.feedbackPause);
    if (result == FeedbackRead::NoRecord) return fail("parse job property failed");
    if (result == FeedbackRead::Unreadable) {
      logDebug("load job property failed");
      if (!isFile(path)) return fail("job feedback file not exists:", path);
      record.status = kRunning;
    }
  }
  record.feedbackPath = path;
  return true;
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
