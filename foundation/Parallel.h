#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>

namespace quiltmere {

/// Calls `body(index)` for every index below `count`, on the OpenMP threads and in no fixed order.
/// A thread takes `grain` indices at a time: raise it when one call is short.
///
/// If a call throws, work not yet begun is dropped and the exception is rethrown on this thread.
template <class Body>
void parallelFor(std::size_t count, const Body& body, std::size_t grain = 1) {
  const std::size_t batches = (count + grain - 1) / grain;
  std::atomic<bool> failed{false};
  std::exception_ptr failure;

#pragma omp parallel for schedule(dynamic) if (batches > 1)
  for (std::size_t batch = 0; batch < batches; ++batch) {
    if (failed.load(std::memory_order_relaxed)) continue;
    try {
      const std::size_t end = std::min(count, (batch + 1) * grain);
      for (std::size_t index = batch * grain; index < end; ++index) body(index);
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quiltmere
