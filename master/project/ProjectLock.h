#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/storage/SemaphoreFile.h"

namespace quiltmere::master {

/// The exclusive hold on a project file and on the data of its folder, with the note beside it
/// that names the holder. Every hold takes the advisory lock, whatever type it is asked for, so
/// that any two holders exclude each other; a folder lock is taken besides, for shares where
/// advisory locks do not reach other computers.
///
/// The data of a folder has one writer whichever document of it is opened: a renamed project
/// leaves its old document beside the new one, and a copy shares the folder with its original.
class ProjectLock {
 public:
  static constexpr std::chrono::seconds kDefaultTimeout{3};

  static Path GetNotePath(const Path& projectDir) { return projectDir / "info"; }
  /// The computer and user named in the note beside a project file.
  static std::optional<std::wstring> ReadHolder(const Path& file);

  ProjectLock() = default;
  ProjectLock(ProjectLock&& other) noexcept = default;
  /// Gives up this object's hold first.
  ProjectLock& operator=(ProjectLock&& other) noexcept;
  ~ProjectLock();

  /// Whether this object holds anything.
  bool IsHeld() const { return document_.IsHeld(); }
  /// Whether this object holds that very file, however its folder is spelled.
  bool Holds(const Path& file) const;
  /// Whether this object holds a file in that folder.
  bool HoldsFileIn(const Path& folder) const;
  /// Takes the hold on `file` and then gives up any other: in another folder, the earlier hold
  /// passes into `earlier` when it is given, and ends otherwise. A failure changes nothing.
  bool Acquire(const Path& file, LockType type, Timeout timeout, ProjectLock* earlier = nullptr);
  /// Names this computer and user in the note. A failure costs others only that information.
  void WriteNote() const;
  void Release();

 private:
  /// The locks on one target.
  struct Hold {
    bool Take(const Path& target, LockType type, Timeout timeout);
    bool IsHeld() const { return file != nullptr; }

    std::unique_ptr<SemaphoreFile> file;
    /// Only for a hold of the folder type.
    std::unique_ptr<SemaphoreFile> folder;
  };

  bool LiesBeside(const Path& file) const;

  Hold document_;
  /// On the note, which the folder's data shares with it.
  Hold data_;
  Path file_;
};

}  // namespace quiltmere::master
