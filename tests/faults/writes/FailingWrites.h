#pragma once

#include <cstdint>
#include <functional>

#include <boost/filesystem/path.hpp>

namespace quiltmere::test {

/// While it lives, the `n`th file operation of the library fails, and only that one.
class FailingFileOperation {
 public:
  explicit FailingFileOperation(std::uint64_t n);
  ~FailingFileOperation();
  FailingFileOperation(const FailingFileOperation&) = delete;
  FailingFileOperation& operator=(const FailingFileOperation&) = delete;

  /// Whether the library has come to the failing operation yet.
  bool Reached() const;

 private:
  std::uint64_t n_;
};

/// Calls `attempt(n)` for n = 1, 2, ..., until one answers that its call did not reach the failing
/// operation. Each attempt sets itself up, arms a `FailingFileOperation` around the call alone, and
/// judges what the call left behind. Gives the number of attempts.
std::uint64_t failEachFileOperationInTurn(const std::function<bool(std::uint64_t n)>& attempt);

/// Copies a folder tree as it lies on the disk, without the library.
void copyFolder(const boost::filesystem::path& from, const boost::filesystem::path& to);

}  // namespace quiltmere::test
