#include "foundation/storage/SemaphoreFile.h"

#include "foundation/Guard.h"
#include "foundation/Identity.h"
#include "foundation/platform/Host.h"

namespace quiltmere {
namespace {

constexpr std::pair<LockType, const wchar_t*> kLockTypeNames[] = {
    {LockType::FileLock, L"FileLock"},
    {LockType::FolderLock, L"FolderLock"},
    {LockType::DistributedLock, L"DistributedLock"}};

constexpr Timeout kLongestFolderPause{500};
constexpr std::chrono::seconds kStaleAge{600};

/// One attempt at the advisory lock of `path`. On success `file` holds it.
std::error_code tryLockFile(const Path& path, LockMode mode, File& file) {
  while (true) {
    File candidate;
    if (const auto error = candidate.Open(path, File::Access::Update)) return error;
    if (const auto error = candidate.TryLock(mode)) return error;
    // The previous holder may have removed the file between our opening and locking it.
    if (candidate.IsAt(path)) {
      file = std::move(candidate);
      return {};
    }
  }
}

bool isStale(const Path& lockFolder, FileTime serverTime) {
  const auto made = lastWriteTime(lockFolder);
  return made && std::chrono::floor<std::chrono::seconds>(serverTime - *made) > kStaleAge;
}

}  // namespace

std::wstring lockTypeToString(LockType type) {
  for (const auto& [known, name] : kLockTypeNames) {
    if (known == type) return name;
  }
  return {};
}

LockType lockTypeFromString(const std::wstring& name) {
  for (const auto& [type, known] : kLockTypeNames) {
    if (known == name) return type;
  }
  return LockType::FileLock;
}

SemaphoreFile::SemaphoreFile(const Path& target, LockType type) : type_(type), target_(target) {
  if (type == LockType::FileLock) {
    lockPath_ = withSuffix(target, ".lock");
  } else if (type == LockType::FolderLock) {
    lockPath_ = withSuffix(target, ".flock");
    ownerFilePath_ = withSuffix(target, ".folder.lock");
  }
}

SemaphoreFile::~SemaphoreFile() {
  guarded([this] { Unlock(); });
}

bool SemaphoreFile::Lock(LockMode mode, Timeout timeout) {
  if (IsLocked()) return fail("Already Locked");
  switch (type_) {
    case LockType::FileLock:
      return LockByFile(mode, timeout);
    case LockType::FolderLock:
      return LockByFolder(timeout);
    case LockType::DistributedLock:
      return fail("unsupport lock type");
  }
  return fail("unknown lock type:", type_);
}

void SemaphoreFile::Unlock() {
  if (!IsLocked()) return;
  if (type_ == LockType::FileLock) {
    UnlockByFile();
  } else {
    UnlockByFolder();
  }
}

bool SemaphoreFile::LockByFile(LockMode mode, Timeout timeout) {
  Retry retry(timeout);
  while (const auto error = tryLockFile(lockPath_, mode, lockFile_)) {
    if (!isBusy(error)) return fail("LockByFile Failed!", lockPath_, ",err=", error.value());
    if (!retry.Wait()) return fail("deadTime");
  }
  if (mode == LockMode::Exclusive) WriteOwnerRecord();
  return true;
}

void SemaphoreFile::UnlockByFile() {
  // Only a sole holder may remove the file, or a newcomer could lock a second file of that name
  // while readers still hold this one. A reader lets go for a moment as it turns exclusive, so the
  // name may have passed to somebody else's file by then.
  if (!lockFile_.TryLock(LockMode::Exclusive) && lockFile_.IsAt(lockPath_)) removeFile(lockPath_);
  lockFile_.Close();
}

bool SemaphoreFile::LockByFolder(Timeout timeout) {
  using std::chrono::steady_clock;
  Retry retry(timeout, kLongestFolderPause);
  std::optional<FileTime> serverTime;
  steady_clock::time_point askedAt;

  while (const auto error = makeFolder(lockPath_)) {
    if (error != std::errc::file_exists) {
      return fail("Access Denied!", lockPath_, ",err=", error.value());
    }
    if (!serverTime) {
      serverTime = GetServerTime();
      askedAt = steady_clock::now();
      if (!serverTime) logError("Get Server Time Failed");
    }
    if (serverTime && RemoveStaleLock(*serverTime + (steady_clock::now() - askedAt))) continue;
    if (!retry.Wait()) return fail("lock time out");
  }
  if (CreateOwnerFile()) return true;
  UnlockByFolder();
  return false;
}

bool SemaphoreFile::CreateOwnerFile() {
  std::error_code error = lockFile_.Open(ownerFilePath_, File::Access::Update);
  if (!error) {
    // Holding the owner file shows waiters that we live, however old the folder gets. A waiter may
    // be probing it this instant; a share without advisory locks refuses, and only the age counts.
    Retry retry(kLongestFolderPause);
    while (isBusy(lockFile_.TryLock(LockMode::Exclusive)) && retry.Wait()) {
    }
    error = WriteOwnerRecord();
  }
  return !error || fail("LockByFile Failed!", ownerFilePath_, ",err=", error.value());
}

std::error_code SemaphoreFile::WriteOwnerRecord() {
  if (const auto error = lockFile_.Truncate()) return error;
  return lockFile_.Write(concat("Host:", getLocalHostName(), ",user:", getCurrentUserName(),
                                ",machineid:", getMachineID(), '\n'));
}

std::optional<FileTime> SemaphoreFile::GetServerTime() const {
  // All waiters on this computer share the probe's name, so another may remove ours: the time is
  // read from the open file.
  const Path probePath = target_.parent_path() / getMachineID();
  File probe;
  if (probe.Open(probePath, File::Access::Replace)) {
    logWarning("open file failed:", probePath);
    return std::nullopt;
  }
  FileTime time;
  const auto timeError = probe.GetLastWriteTime(time);
  const auto closeError = probe.Close();
  removeFile(probePath);
  if (closeError) {
    logWarning("close file failed:", probePath);
  } else if (timeError) {
    logWarning("Get last_write_time 1 Failed:", probePath, ",error:", timeError.value(), ",",
               timeError.message());
  } else {
    return time;
  }
  return std::nullopt;
}

bool SemaphoreFile::RemoveStaleLock(FileTime serverTime) const {
  if (!isStale(lockPath_, serverTime)) return false;
  // The owner file's lock proves the holder gone, and keeps a second waiter from removing the fresh
  // folder that the first has made in the meantime.
  File owner;
  if (isBusy(tryLockFile(ownerFilePath_, LockMode::Exclusive, owner))) return false;
  if (!isStale(lockPath_, serverTime)) return false;
  // The folder holds nothing of ours, so whatever another has put into it stays, and the folder
  // too.
  if (removeEmptyFolder(lockPath_)) return fail("remove  Failed:", lockPath_);
  logWarning("Timeout:", lockPath_);
  return true;
}

void SemaphoreFile::UnlockByFolder() {
  removeFile(ownerFilePath_);
  lockFile_.Close();
  if (removeEmptyFolder(lockPath_)) logDebug("remove unlock folder failed:", lockPath_);
}

}  // namespace quiltmere
