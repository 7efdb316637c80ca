/*
 * Lowers the soft file size limit and ignores SIGXFSZ, whose default action ends the process, so
 * that writes fail with EFBIG instead.
 */
#include "tests/support/FileSizeLimit.h"

namespace quiltmere::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
  getrlimit(RLIMIT_FSIZE, &previousLimit_);
  const rlimit limit{bytes, previousLimit_.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previousLimit_);
  std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace quiltmere::test
