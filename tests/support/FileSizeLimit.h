#pragma once

#include <csignal>

#include <sys/resource.h>

namespace quiltmere::test {

/// A full disk: while it lives, a write that would take any file past `bytes` fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previousLimit_{};
  sighandler_t previousHandler_;
};

}  // namespace quiltmere::test
