#pragma once

#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/optional.hpp>
#include <quiltmereSDK/Export.h>
#include <quiltmereSDK/JobStatus.h>

namespace quiltmere::job {
struct JobFeedbackRecord;
}

namespace quiltmereSDK {

/// What the queue knew of a job when JobManager::GetJobFeedback filled this value.
class QUILTMERE_API JobFeedback {
 public:
  /// Knows of no job: `JobStatus::Unknown`, and all else empty.
  JobFeedback() = default;

  /// Where the job stands.
  JobStatus GetStatus() const { return status_; }
  /// What the engine said last.
  const std::wstring& GetJobMessage() const { return jobMessage_; }
  /// The progress, as the job's tasks weigh it: up to 100, but only up to 1 for an AT job.
  float GetPercent() const { return percent_; }
  /// The computer that reported last.
  const std::wstring& GetRunHost() const { return runHost_; }
  /// The file that this was read from.
  const std::wstring& GetFeedbackPath() const { return feedbackPath_; }
  /// When the job was last reported on, in UTC.
  const boost::optional<boost::posix_time::ptime>& GetLastUpdateTime() const {
    return lastUpdateTime_;
  }

 private:
  friend class JobManager;

  explicit JobFeedback(const quiltmere::job::JobFeedbackRecord& record);

  JobStatus status_ = JobStatus::Unknown;
  std::wstring jobMessage_;
  float percent_ = 0;
  std::wstring runHost_;
  std::wstring feedbackPath_;
  boost::optional<boost::posix_time::ptime> lastUpdateTime_;
};

}  // namespace quiltmereSDK
