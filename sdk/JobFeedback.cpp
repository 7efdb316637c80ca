/*
 * Copies a job layer feedback record into the SDK's own feedback object, so that callers never
 * handle the record itself.
 */
#include <quiltmereSDK/JobFeedback.h>

#include "job/Feedback.h"

namespace quiltmereSDK {

// The status cast keeps the number, so both enums must number their statuses alike.
JobFeedback::JobFeedback(const quiltmere::job::JobFeedbackRecord& record)
    : status_(static_cast<JobStatus>(record.status)),
      jobMessage_(record.message),
      percent_(record.percent),
      runHost_(record.runHost),
      feedbackPath_(quiltmere::toWide(record.feedbackPath)),
      lastUpdateTime_(record.lastUpdateTime) {}

}  // namespace quiltmereSDK
