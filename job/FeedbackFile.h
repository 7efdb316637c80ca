#pragma once

#include <chrono>
#include <string>

#include "foundation/storage/SemaphoreFile.h"
#include "job/Feedback.h"
#include "job/ProjectLocation.h"
#include "job/QueueTiming.h"

// A job's feedback file lies in its project, where clients poll it. While the job is planned, an
// empty marker lies beside the file and spares them the reading.

namespace quiltmere::job {

Path FeedbackFilePath(const std::wstring& jobId, const ProjectLocation& location);

bool hasPendingMarker(const Path& feedbackFile);

/// Writes the record, and makes or removes the marker to match, waiting at most `lockWait` for the
/// file's lock. A failure leaves the file and its marker as they were.
bool writeFeedbackFile(const Path& file, const JobFeedbackRecord& record, LockType lockType,
                       Timeout lockWait = QueueTiming().feedbackLockWait);

enum class FeedbackRead {
  Read,
  /// There is no such file. Feedback files are replaced whole, so that none is missing for a
  /// moment.
  Missing,
  /// The file is locked or damaged.
  Unreadable,
  /// The file holds some other document, or is too large to hold a feedback.
  NoRecord,
};

/// Tries a few times, with `pause` after each failure, unless there is no file, under the file's
/// lock, which is waited for at most `lockWait`. The record changes only when it is read.
FeedbackRead readFeedbackFile(const Path& file, JobFeedbackRecord& record, LockType lockType,
                              std::chrono::milliseconds pause,
                              Timeout lockWait = QueueTiming().feedbackLockWait);

}  // namespace quiltmere::job
