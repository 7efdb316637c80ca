#pragma once

#include <chrono>
#include <string>

#include "foundation/storage/SemaphoreFile.h"
#include "job/Feedback.h"
#include "job/ProjectLocation.h"

// A job's feedback file lies in its project, where clients poll it. While the job is planned, an
// empty marker lies beside the file and spares them the reading.

namespace quiltmere::job {

Path FeedbackFilePath(const std::wstring& jobId, const ProjectLocation& location);

bool hasPendingMarker(const Path& feedbackFile);

/// Writes the record, and makes or removes the marker to match.
bool writeFeedbackFile(const Path& file, const JobFeedbackRecord& record, LockType lockType);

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

/// Tries a few times, with `pause` after each failure, unless there is no file. The record changes
/// only when it is read.
FeedbackRead readFeedbackFile(const Path& file, JobFeedbackRecord& record, LockType lockType,
                              std::chrono::milliseconds pause);

}  // namespace quiltmere::job
