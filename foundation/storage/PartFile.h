#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

#include "foundation/platform/Path.h"
#include "foundation/storage/Retry.h"

namespace quiltmere {

/// The temporary companion (target + ".tmp") of a file being written. Readers see the old file or
/// the new one, never half of it. Writers of one target must exclude each other (`SemaphoreFile`).
class PartFile {
 public:
  static constexpr std::chrono::seconds kCommitTimeout{120};

  explicit PartFile(const Path& target);
  /// Removes the temporary file unless it was committed.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  const Path& GetTempPath() const { return tempPath_; }

  /// Commits the temporary file onto the target. A failure removes it and leaves the target as it
  /// was. A second call fails and touches nothing.
  bool Finish(Timeout timeout = kCommitTimeout);

 private:
  void Discard() const;

  Path tempPath_;
  Path target_;
  bool finished_ = false;
};

/// Writes a file's content; false abandons the file.
using ContentWriter = std::function<bool(std::ostream&)>;

/// Replaces a file through a part file. After a failure the old file is untouched.
bool replaceFile(const Path& target, std::string_view content);
bool replaceFile(const Path& target, const ContentWriter& write);

/// As `replaceFile`, with the content inside the enciphered container.
bool replaceEncipheredFile(const Path& target, const ContentWriter& write);

}  // namespace quiltmere
