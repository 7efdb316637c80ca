#include "job/FeedbackFile.h"

#include <thread>

#include "foundation/Digest.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "job/Job.h"
#include "job/QueueSettings.h"

namespace quiltmere::job {
namespace {

constexpr std::string_view kRootElement = "JobFeedback";
constexpr int kTries = 3;

Path markerPath(const Path& feedbackFile) { return withSuffix(feedbackFile, ".pending"); }

// A marker that is missing only costs readers time. One that stays hides the job's progress.
bool updateMarker(const Path& feedbackFile, Status status) {
  if (status != kPlanned) return !removeFile(markerPath(feedbackFile));
  const Path marker = markerPath(feedbackFile);
  if (const auto error = File().Open(marker, File::Access::Update)) {
    logError("create  file failed:", marker, ",error:", error.value());
  }
  return true;
}

}  // namespace

Path FeedbackFilePath(const std::wstring& jobId, const ProjectLocation& location) {
  return getJobFolder(location) / concat(sha1Hex(jobId), ".fb");
}

bool hasPendingMarker(const Path& feedbackFile) { return pathExists(markerPath(feedbackFile)); }

bool writeFeedbackFile(const Path& file, const JobFeedbackRecord& record, LockType lockType,
                       Timeout lockWait) {
  if (!createParentDirectories(file)) return false;
  Tree document;
  Tree& root = addChild(document, kRootElement);
  writeTree(root, record);
  writePtreeValue(root, "Version", kJobVersion);

  // A write may fail on a share for a moment; a lock that was not given in time would not be given
  // to the next try either.
  SemaphoreFile lock(file, lockType);
  if (!lock.Lock(LockMode::Exclusive, lockWait)) return false;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const bool marked = updateMarker(file, record.status);
    if (savePropertyTreeByPartFile(document, file, Storage::Enciphered) && marked) return true;
  }
  // The file still holds the earlier record, which a marker made for this one would contradict.
  removeFile(markerPath(file));
  return false;
}

FeedbackRead readFeedbackFile(const Path& file, JobFeedbackRecord& record, LockType lockType,
                              std::chrono::milliseconds pause, Timeout lockWait) {
  // A file that is being rewritten is worth another try; one too large to be a feedback is not.
  const std::size_t limit = MaxQueueFileBytes();
  if (fileSize(file).value_or(0) > limit) {
    logError("feedback file is larger than ", limit, " bytes:", file);
    return FeedbackRead::NoRecord;
  }
  if (probePath(file) == std::errc::no_such_file_or_directory) return FeedbackRead::Missing;
  SemaphoreFile lock(file, lockType);
  if (!lock.Lock(LockMode::Shared, lockWait)) return FeedbackRead::Unreadable;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (probePath(file) == std::errc::no_such_file_or_directory) return FeedbackRead::Missing;
    Tree document;
    if (loadPropertyTree(file, document, Storage::Enciphered, {limit})) {
      return readPtreeValue(document, kRootElement, record) ? FeedbackRead::Read
                                                            : FeedbackRead::NoRecord;
    }
    std::this_thread::sleep_for(pause);
  }
  return FeedbackRead::Unreadable;
}

}  // namespace quiltmere::job
