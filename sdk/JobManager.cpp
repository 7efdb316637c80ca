/*
 * Opens the queue of a job folder and lets SDK callers cancel its jobs, read their feedback and
 * list them by status. Create is the way in: the handle it returns holds the queue, and the other
 * methods forward to it and convert the results to SDK types.
 */
#include <quiltmereSDK/JobManager.h>

#include "sdk/HandleAccess.h"
#include "sdk/JobQueue.h"

namespace quiltmereSDK {

using quiltmere::logError;

JobManager* JobManager::Create(const std::wstring& jobDir) {
  return guarded([&] {
    const auto queue = quiltmere::openJobQueue(quiltmere::toPath(jobDir));
    if (!queue) logError("Init JobTaskManager Failed");
    // The handle takes its own reference before `queue` drops its one at the end of the scope.
    return wrapOrNull<JobManager>(queue.get());
  });
}

bool JobManager::CancelJob(const std::wstring& jobId) {
  return guarded([&] {
    return model()->ChangeJobStatus(jobId, job::kCancelled, {}, job::kPlanned | job::kRunning);
  });
}

bool JobManager::GetJobFeedback(const std::wstring& jobId, JobFeedback& feedback) {
  return guarded([&] {
    job::JobFeedbackRecord record;
    if (!model()->GetJobFeedback(jobId, record))
      return fail("get job feedback Failed,jobid:", jobId);
    // Assigned only after the lookup succeeds, so a failed one leaves the caller's object as it
    // was.
    feedback = JobFeedback(record);
    return true;
  });
}

bool JobManager::GetJobFeedback(const boost::filesystem::path& file, JobFeedback& feedback) {
  return guarded([&] {
    job::JobFeedbackRecord record;
    if (!model()->GetJobFeedbackByPath(file, record))
      return fail("get job feedback Failed,file:", file);
    feedback = JobFeedback(record);
    return true;
  });
}

std::vector<std::wstring> JobManager::GetJobIds(JobStatus status) {
  return guarded([&] {
    std::map<std::wstring, job::Status> jobs;
    std::vector<std::wstring> ids;
    // The ids come out in ascending order, since the map is sorted by them. A failed query gives
    // an empty list, just as a status without jobs does, and only the log tells them apart.
    if (model()->GetJobIds(jobs, static_cast<job::Status>(status))) {
      for (const auto& entry : jobs) ids.push_back(entry.first);
    } else {
      logError("Get Job Status Failed");
    }
    return ids;
  });
}

}  // namespace quiltmereSDK
