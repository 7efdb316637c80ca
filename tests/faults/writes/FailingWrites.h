#pragma once

#include <cstdint>
#include <functional>

#include <boost/filesystem/path.hpp>

namespace quiltmere::test {

/// While it lives, the `n`th file operation of the library fails: only that one, or, as on a disk
/// that fills up, that one and every later one.
class FailingFileOperation {
 public:
  enum class Later { Succeed, Fail };

  explicit FailingFileOperation(std::uint64_t n, Later later = Later::Succeed);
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
