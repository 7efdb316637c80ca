#include <cstdlib>

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "job/Job.h"
#include "job/JobId.h"

namespace quiltmere::job {
namespace {

constexpr std::string_view kRootElement = "Job";
constexpr std::string_view kUncompressedVersion = "1.0";

long long majorVersion(const std::string& version) {
  constexpr int kDecimal = 10;
  return std::strtoll(version.c_str(), nullptr, kDecimal);
}

}  // namespace

template <class Fields, class Self>
void Job::ListFields(Fields fields, Self& job) {
  fields("ID", job.id_);
  fields("Description", job.description_);
  fields("ProjectLocation", job.location_);
  fields("RunInfo", job.runInfo_);
  fields("Feedback", job.feedback_);
  fields("JobPriority", job.priority_);
}

bool readTree(const Tree& node, Job& job) {
  readPtreeValue(node, "Version", job.version_);
  if (majorVersion(job.version_) > majorVersion(kJobVersion)) {
    return fail("job version:", job.version_, ",newer than the support version:", kJobVersion);
  }
  Job::ListFields(FieldReader(node), job);
  if (!checkJobId(job.id_) || !checkSubPath(job.location_)) return false;

  job.graphDirty_ = true;
  const Tree* records = findChild(node, "Tasks");
  if (!records) return true;
  for (const auto& [name, record] : *records) {
    if (name != "Task") continue;
    const RefPtr<Task> task = Task::Create();
    readTree(record, *task);
    if (!task->CheckPropertyFilePath()) return false;
    job.tasks_[task->GetID()] = task;
  }
  return true;
}

void writeTree(Tree& node, const Job& job) {
  writePtreeValue(node, "Version", job.version_);
  Job::ListFields(FieldWriter(node), job);
  Tree& records = addChild(node, "Tasks");
  for (const auto& [id, task] : job.tasks_) writePtreeValue(records, "Task", *task);
}

bool Job::Load(const Path& path, LockType lockType, bool warn) {
  return Open(path, lockType, warn, kJobFileWait) == JobFileState::Loaded;
}

JobFileState Job::Open(const Path& path, LockType lockType, bool warn, Timeout lockWait) {
  if (const auto error = probePath(path)) {
    if (warn) logWarning("job file:", path, " not exists,error:", error.message());
    return JobFileState::Missing;
  }
  if (!Lock(lockType, path, lockWait)) {
    if (warn) logWarning("Lock job file:", path, " failed!locktype:", lockType);
    return JobFileState::Locked;
  }
  return Read(path, warn);
}

JobFileState Job::Read(const Path& path, bool warn) {
  // Whoever held the lock may have moved the job to another folder.
  if (const auto error = probePath(path)) {
    if (warn) logWarning("lock file,but job file:", path, " not exists,error:", error.message());
    return JobFileState::Missing;
  }
  Tree document;
  bool notRead = false;
  if (!LoadZippedPropertyTree(path, document, Storage::Enciphered, &notRead)) {
    // A share may fail one read. The second needs no lock of its own, and could never get one.
    if (warn) logWarning("Load job file:", path, " failed! try atomic");
    if (!LoadZippedPropertyTree(path, document, Storage::Enciphered, &notRead)) {
      if (warn) logWarning("Load with Atomic job file:", path, " failed!");
      // Only a file whose bytes were read and found damaged is given up for good.
      if (!pathExists(path)) return JobFileState::Missing;
      return notRead ? JobFileState::NotRead : JobFileState::Unreadable;
    }
  }
  if (!readPtreeValue(document, kRootElement, *this)) {
    logWarning("parse job file:", path, " failed!");
    return majorVersion(version_) > majorVersion(kJobVersion) ? JobFileState::TooNew
                                                              : JobFileState::Unreadable;
  }
  // Feedback is found by the job's ID, so a copy under another name would report as the original.
  if (path.filename() != Path(jobFileName(id_))) {
    logWarning("job file:", path, " holds another job:", id_);
    return JobFileState::Unreadable;
  }
  jobFilePath_ = path;
  return JobFileState::Loaded;
}

bool Job::Lock(LockType lockType, const Path& path, Timeout wait) {
  fileLock_ = makeRef<SemaphoreFile>(path.empty() ? jobFilePath_ : path, lockType);
  if (fileLock_->Lock(LockMode::Exclusive, wait)) return true;
  // Kept, it would only be reported as not locked when the job goes.
  fileLock_.reset();
  // A try without waiting is a question; a runner asks it of every job at every look.
  return wait == Timeout::zero() ? false : fail("lock failed:", lockType, ", ", path);
}

void Job::Unlock() {
  if (fileLock_ && !IsLocked()) logError("IsLocked is false:", fileLock_->GetLockPath());
  fileLock_.reset();
}

Tree Job::Document() const {
  Tree document;
  writePtreeValue(document, kRootElement, *this);
  return document;
}

bool Job::Save() const {
  const Tree document = Document();
  if (version_ == kUncompressedVersion) {
    return savePropertyTreeByPartFile(document, jobFilePath_, Storage::Enciphered);
  }
  return SaveZippedPropertyTreeByPartFile(document, jobFilePath_, Storage::Enciphered);
}

bool Job::SaveTo(const Path& file) const {
  const Tree document = Document();
  if (version_ == kUncompressedVersion) {
    return savePropertyTree(file, document, Storage::Enciphered);
  }
  return SaveZippedPropertyTree(file, document, Storage::Enciphered);
}

bool Job::Move(const Path& target, LockType lockType) {
  if (target.empty() || target == jobFilePath_) return true;
  SemaphoreFile targetLock(target, lockType);
  if (!IsLocked() && !targetLock.Lock(LockMode::Exclusive, kWaitForever)) return false;
  if (!renameFileWithRetry(jobFilePath_, target, kJobFileWait)) return false;
  jobFilePath_ = target;
  fileLock_.reset();
  return true;
}

}  // namespace quiltmere::job
