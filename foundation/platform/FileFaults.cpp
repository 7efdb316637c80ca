#include "foundation/platform/FileFaults.h"

#include <atomic>

namespace quiltmere {
namespace {

std::atomic<std::uint64_t> failingOperation{0};
std::atomic<std::uint64_t> operationsBegun{0};

}  // namespace

void failNthFileOperation(std::uint64_t n) {
  failingOperation.store(0);
  operationsBegun.store(0);
  failingOperation.store(n);
}

std::uint64_t countFileOperations() { return operationsBegun.load(); }

std::error_code injectedFileFault() {
  const std::uint64_t failing = failingOperation.load(std::memory_order_relaxed);
  if (failing == 0 || operationsBegun.fetch_add(1) + 1 != failing) return {};
  return std::make_error_code(std::errc::io_error);
}

}  // namespace quiltmere
