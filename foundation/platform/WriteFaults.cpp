#include "foundation/platform/WriteFaults.h"

#include <atomic>
#include <cerrno>

namespace quiltmere {
namespace {

/// Counts down to the change that fails: 0 when none is to fail, 1 for the next.
std::atomic<std::uint64_t> changesLeft{0};
std::atomic<bool> faultHappened{false};

}  // namespace

void failNthWrite(std::uint64_t n) {
  faultHappened = false;
  changesLeft = n;
}

bool writeFaultHappened() { return faultHappened; }

std::error_code countWrite() {
  std::uint64_t left = changesLeft.load();
  // Only the thread that takes the count from 1 to 0 fails; others, and later changes, go on.
  while (left > 0 && !changesLeft.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return {};
  faultHappened = true;
  return std::make_error_code(std::errc::io_error);
}

}  // namespace quiltmere
