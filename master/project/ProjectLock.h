#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/storage/SemaphoreFile.h"

namespace quiltmere::master {

/// The exclusive hold on a project file, with the note beside it that names the holder. Every hold
/// takes the file's advisory lock, whatever type it is asked for, so that any two holders exclude
/// each other; a folder lock is taken besides, for shares where advisory locks do not reach other
/// computers.
class ProjectLock {
 public:
  static constexpr std::chrono::seconds kDefaultTimeout{3};

  static Path GetNotePath(const Path& projectDir) { return projectDir / "info"; }
  /// The computer and user named in the note beside a project file.
  static std::optional<std::wstring> ReadHolder(const Path& file);

  ~ProjectLock();

  /// Whether this object holds that very file, however its folder is spelled.
  bool Holds(const Path& file) const;
  /// Whether this object holds a file in that folder.
  bool HoldsFileIn(const Path& folder) const;
  /// Takes the hold on `file` and then gives up any other. A failure changes nothing.
  bool Acquire(const Path& file, LockType type, Timeout timeout);
  /// Names this computer and user in the note. A failure costs others only that information.
  void WriteNote() const;
  void Release();

 private:
  bool LiesBeside(const Path& file) const;

  std::unique_ptr<SemaphoreFile> semaphore_;
  /// Only for a hold of the folder type.
  std::unique_ptr<SemaphoreFile> folderSemaphore_;
  Path file_;
};

}  // namespace quiltmere::master
