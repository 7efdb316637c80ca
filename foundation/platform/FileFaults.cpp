/*
 * Counts file operations while armed and decides which of them report an error instead of running;
 * all threads share the three atomics.
 */
#include "foundation/platform/FileFaults.h"

#include <atomic>

namespace quiltmere {
namespace {

std::atomic<std::uint64_t> failingOperation{0};
std::atomic<std::uint64_t> operationsBegun{0};
std::atomic<bool> failingFromThenOn{false};

void arm(std::uint64_t n, bool fromThenOn) {
  // Disarmed while the other two change, so that an operation starting meanwhile is not counted.
  failingOperation.store(0);
  operationsBegun.store(0);
  failingFromThenOn.store(fromThenOn);
  failingOperation.store(n);
}

}  // namespace

void failNthFileOperation(std::uint64_t n) { arm(n, false); }

void failFileOperationsFrom(std::uint64_t n) { arm(n, true); }

std::uint64_t countFileOperations() { return operationsBegun.load(); }

std::error_code injectedFileFault() {
  const std::uint64_t failing = failingOperation.load(std::memory_order_relaxed);
  if (failing == 0) return {};
  const std::uint64_t operation = operationsBegun.fetch_add(1) + 1;
  const bool full = failingFromThenOn.load();
  // With n = 3, operation 3 fails in either mode, and operation 4 only when full is set.
  if (operation < failing || (operation > failing && !full)) return {};
  return std::make_error_code(full ? std::errc::no_space_on_device : std::errc::io_error);
}

}  // namespace quiltmere
