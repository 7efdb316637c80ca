#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/storage/SemaphoreFile.h"

namespace quiltmere::mvs {

/// The root file of a production, into which many processes enter their tiles: `Lock`, `Read`,
/// change, `Commit`. The lock lasts as long as this object. A call that fails has logged why.
class SharedIndex {
 public:
  static constexpr std::chrono::seconds kLockTimeout{10};

  SharedIndex(const Path& file, LockType lockType) : file_(file), lock_(file, lockType) {}

  bool Lock(Timeout timeout = kLockTimeout);
  std::optional<std::string> Read() const;
  /// Replaces the file whole, so that a failure loses no other tile's entry.
  bool Commit(std::string_view content);

 private:
  Path file_;
  SemaphoreFile lock_;
};

}  // namespace quiltmere::mvs
