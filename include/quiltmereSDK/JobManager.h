#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/JobFeedback.h>
#include <quiltmereSDK/JobStatus.h>

namespace quiltmere::job {
class FileJobTaskManager;
}

namespace quiltmereSDK {

/// A job queue in a shared folder. Every call reads the folder afresh, so it sees the jobs of all
/// projects and what the engines have done since.
class QUILTMERE_API JobManager : public HandleOf<quiltmere::job::FileJobTaskManager> {
 public:
  /// Opens the queue in that folder, making it when it is missing. Null when that fails.
  static JobManager* Create(const std::wstring& jobDir);

  /// Cancels a planned or running job; its engine stops at its next report. False for any other,
  /// and for a running job whose file cannot be read unless this manager has met it before: its
  /// status could not be recorded where `GetJobFeedback` looks.
  bool CancelJob(const std::wstring& jobId);

  /// Reads a job's feedback. False, with `feedback` untouched, when there is no such job.
  bool GetJobFeedback(const std::wstring& jobId, JobFeedback& feedback);
  /// The same from a feedback file, which spares the search for the job. Of a job that is still
  /// planned it gives only the status and the path.
  bool GetJobFeedback(const boost::filesystem::path& file, JobFeedback& feedback);

  /// The sorted IDs of the jobs that have this status, or any of several joined with `|`. Empty
  /// too, with an ERROR line, when the queue cannot be listed.
  std::vector<std::wstring> GetJobIds(JobStatus status);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~JobManager() override = default;
};

}  // namespace quiltmereSDK
