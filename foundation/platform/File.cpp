#include "foundation/platform/File.h"

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/platform/FileFaults.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Posix.h"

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
  // Whoever shares the folder may have put a link, or a pipe that nobody writes, where we make or
  // empty our own file: that would make us write somewhere else, or wait for ever. Not blocking
  // changes nothing for a plain file. A file is emptied only once it is known to be our own.
  constexpr int kOwnFileOnly = O_NOFOLLOW | O_NONBLOCK;
  const int flags = access == Access::Read      ? O_RDONLY | O_NONBLOCK
                    : access == Access::Replace ? O_WRONLY | O_CREAT | kOwnFileOnly
                                                : O_RDWR | O_CREAT | kOwnFileOnly;
  Close();
  if (const auto fault = injectedFileFault()) return fault;
  descriptor_ = TEMP_FAILURE_RETRY(open(path.c_str(), flags | O_CLOEXEC, kLeaveRightsToUmask));
  if (const auto error = errorOf(descriptor_)) return error;
  if (access == Access::Read) return {};
  std::error_code error = CheckOwnFile();
  if (!error && access == Access::Replace) {
    error = errorOf(TEMP_FAILURE_RETRY(ftruncate(descriptor_, 0)));
  }
  if (error) close(std::exchange(descriptor_, -1));
  return error;
}

std::error_code File::OpenEntry(const File& folder, const std::string& name) {
  Close();
  if (const auto fault = injectedFileFault()) return fault;
  descriptor_ = TEMP_FAILURE_RETRY(
      openat(folder.descriptor_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  return errorOf(descriptor_);
}

std::error_code File::CheckOwnFile() const {
  struct stat status {};
  if (const auto error = errorOf(fstat(descriptor_, &status))) return error;
  if (!S_ISREG(status.st_mode)) return std::make_error_code(std::errc::no_such_device_or_address);
  // A second name, which anyone who may write the folder can give any file of the same owner's
  // file system, would make a change of this file a change of that one.
  if (status.st_nlink > 1) return std::make_error_code(std::errc::too_many_links);
  return {};
}

Path File::GetReopenPath() const {
  const Path reopened = Path("/proc/self/fd") / std::to_string(descriptor_);
  return pathExists(reopened) ? reopened : Path();
}

std::error_code File::Close() {
  if (!IsOpen()) return {};
  // Even a failed close lets go of the descriptor.
  const std::error_code fault = injectedFileFault();
  const std::error_code error = errorOf(close(std::exchange(descriptor_, -1)));
  return fault ? fault : error;
}

std::error_code File::Read(char* buffer, std::size_t capacity, std::size_t& count) {
  const ssize_t got = TEMP_FAILURE_RETRY(read(descriptor_, buffer, capacity));
  count = got < 0 ? 0 : got;
  return errorOf(got);
}

std::error_code File::Write(std::string_view bytes) {
  if (const auto fault = injectedFileFault()) return fault;
  while (!bytes.empty()) {
    const ssize_t written = TEMP_FAILURE_RETRY(write(descriptor_, bytes.data(), bytes.size()));
    if (written < 0) return errorOf(written);
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code File::Truncate() {
  if (const auto fault = injectedFileFault()) return fault;
  return errorOf(TEMP_FAILURE_RETRY(ftruncate(descriptor_, 0)));
}

std::error_code File::Sync() {
  if (const auto fault = injectedFileFault()) return fault;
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

bool File::IsFolder() const {
  struct stat status {};
  return fstat(descriptor_, &status) == 0 && S_ISDIR(status.st_mode);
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
