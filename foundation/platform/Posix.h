#pragma once

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

#include "foundation/platform/File.h"

// For the sources of this folder only.

namespace quiltmere {

/// The error of the system call that has just returned `result`; empty when it succeeded.
inline std::error_code errorOf(long result) {
  return result < 0 ? std::error_code(errno, std::generic_category()) : std::error_code();
}

inline FileTime writeTimeOf(const struct stat& status) {
  return FileTime(std::chrono::seconds(status.st_mtim.tv_sec) +
                  std::chrono::nanoseconds(status.st_mtim.tv_nsec));
}

}  // namespace quiltmere
