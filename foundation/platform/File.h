#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/platform/Path.h"

namespace quiltmere {

using FileTime = std::chrono::system_clock::time_point;

enum class LockMode { Shared, Exclusive };

/// Whether the error only says that somebody else has the file just now.
bool isBusy(std::error_code error);

/// An open file or folder, which child programs do not inherit. Each operation returns the system's
/// error, which is empty on success.
class File {
 public:
  enum class Access {
    Read,
    /// For writing from the start: the file is made, or emptied.
    Replace,
    /// For reading and writing: the file is made when missing, and otherwise keeps its content.
    Update,
  };

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  /// For `Replace` and `Update` the path must name a regular file of one name or nothing: a
  /// symbolic link there is refused (ELOOP) and left as it is, and so is a file with other names
  /// (EMLINK) and anything else but a plain file (ENXIO).
  std::error_code Open(const Path& path, Access access);
  /// Opens the entry `name` of the folder that `folder` holds open, for reading, whatever has been
  /// renamed meanwhile. A link there is refused (ELOOP) and not followed.
  std::error_code OpenEntry(const File& folder, const std::string& name);
  bool IsOpen() const { return descriptor_ >= 0; }
  /// A network file system may report a failed write only here.
  std::error_code Close();

  /// Reads up to `capacity` bytes; a `count` of 0 is the end of the file.
  std::error_code Read(char* buffer, std::size_t capacity, std::size_t& count);
  /// Writes all the bytes.
  std::error_code Write(std::string_view bytes);
  std::error_code Truncate();
  /// Waits until what was written is on the disk.
  std::error_code Sync();
  std::error_code GetLastWriteTime(FileTime& time) const;
  bool IsFolder() const;

  /// Takes the file's advisory lock without waiting. The lock belongs to this object, so it
  /// excludes other threads too, and ends with `Close` or with the process.
  std::error_code TryLock(LockMode mode);
  /// A name of this very file for a library that opens files by name, as long as this object keeps
  /// it open; empty where the system offers none.
  Path GetReopenPath() const;
  /// Whether `path` still names this file.
  bool IsAt(const Path& path) const;

 private:
  std::error_code CheckOwnFile() const;

  int descriptor_ = -1;
};

}  // namespace quiltmere
