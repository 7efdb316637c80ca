#include "foundation/platform/File.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/platform/Posix.h"
#include "foundation/platform/WriteFaults.h"

namespace quiltmere {

bool isBusy(std::error_code error) {
  return error == std::errc::operation_would_block || error == std::errc::device_or_resource_busy ||
         error == std::errc::text_file_busy;
}

File::File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

File& File::operator=(File&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  return *this;
}

File::~File() { Close(); }

std::error_code File::Open(const Path& path, Access access) {
  constexpr mode_t kLeaveRightsToUmask = 0666;
  const int flags = access == Access::Read      ? O_RDONLY
                    : access == Access::Replace ? O_WRONLY | O_CREAT | O_TRUNC
                                                : O_RDWR | O_CREAT;
  Close();
  if (access != Access::Read) {
    if (auto error = countWrite()) return error;
  }
  descriptor_ = TEMP_FAILURE_RETRY(open(path.c_str(), flags | O_CLOEXEC, kLeaveRightsToUmask));
  return errorOf(descriptor_);
}

std::error_code File::Close() {
  return IsOpen() ? errorOf(close(std::exchange(descriptor_, -1))) : std::error_code();
}

std::error_code File::Read(char* buffer, std::size_t capacity, std::size_t& count) {
  const ssize_t got = TEMP_FAILURE_RETRY(read(descriptor_, buffer, capacity));
  count = got < 0 ? 0 : got;
  return errorOf(got);
}

std::error_code File::Write(std::string_view bytes) {
  if (auto error = countWrite()) return error;
  while (!bytes.empty()) {
    const ssize_t written = TEMP_FAILURE_RETRY(write(descriptor_, bytes.data(), bytes.size()));
    if (written < 0) return errorOf(written);
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code File::Truncate() {
  if (auto error = countWrite()) return error;
  return errorOf(TEMP_FAILURE_RETRY(ftruncate(descriptor_, 0)));
}

std::error_code File::Sync() {
  if (auto error = countWrite()) return error;
  const std::error_code error = errorOf(TEMP_FAILURE_RETRY(fsync(descriptor_)));
  // Some shares cannot flush a folder, and devices have nothing to flush.
  return error == std::errc::invalid_argument ? std::error_code() : error;
}

std::error_code File::GetLastWriteTime(FileTime& time) const {
  struct stat status {};
  if (const auto error = errorOf(fstat(descriptor_, &status))) return error;
  time = writeTimeOf(status);
  return {};
}

std::error_code File::TryLock(LockMode mode) {
  const int operation = (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  return errorOf(TEMP_FAILURE_RETRY(flock(descriptor_, operation)));
}

bool File::IsAt(const Path& path) const {
  struct stat opened {};
  struct stat named {};
  return fstat(descriptor_, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace quiltmere
