#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "General/Common/Referenced.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/Retry.h"

namespace quiltmere {

enum class LockType : std::int32_t {
  /// An advisory lock on target + ".lock". It ends with its holder.
  FileLock = 0,
  /// The folder target + ".flock", for shares without advisory locks. It is always exclusive, and a
  /// dead holder's folder is cleared away after ten minutes.
  FolderLock = 1,
  /// Not supported: every attempt to lock fails.
  DistributedLock = 2,
};

/// The enumerator's name; empty for any other value.
std::wstring lockTypeToString(LockType type);
/// The type of that exact name; `FileLock` for any other text.
LockType lockTypeFromString(const std::wstring& name);

/// Guards a file on a shared folder against other threads, processes and computers. One object
/// belongs to one thread, and releases its lock when it is destroyed.
class SemaphoreFile : public Referenced {
 public:
  /// Touches nothing on disk.
  SemaphoreFile(const Path& target, LockType type);
  ~SemaphoreFile() override;
  SemaphoreFile(const SemaphoreFile&) = delete;
  SemaphoreFile& operator=(const SemaphoreFile&) = delete;

  /// False, with an ERROR line, when the lock is not had in time or this object already holds it.
  bool Lock(LockMode mode, Timeout timeout);
  void Unlock();
  bool IsLocked() const { return lockFile_.IsOpen(); }

  /// The lock file or lock folder.
  const Path& GetLockPath() const { return lockPath_; }

 private:
  bool LockByFile(LockMode mode, Timeout timeout);
  bool LockByFolder(Timeout timeout);
  bool CreateOwnerFile();
  std::error_code WriteOwnerRecord();
  std::optional<FileTime> GetServerTime() const;
  bool RemoveStaleLock(FileTime serverTime) const;
  void UnlockByFile();
  void UnlockByFolder();

  LockType type_;
  Path target_;
  Path lockPath_;
  Path ownerFilePath_;
  /// The lock file, or a folder lock's owner file. Open exactly while the lock is held.
  File lockFile_;
};

}  // namespace quiltmere
