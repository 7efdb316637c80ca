#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

namespace quiltmere {

namespace detail {

/// Runs `runBatch(batch)` for every batch below `batches`; see `parallelFor`.
void runBatches(std::size_t batches, const std::function<void(std::size_t)>& runBatch);

}  // namespace detail

/// Calls `body(index)` for every index below `count`, in no fixed order, on this thread and on the
/// library's worker threads, as many in all as OpenMP's thread count (`OMP_NUM_THREADS`,
/// `omp_set_num_threads`). A thread takes `grain` indices at a time: raise it when one call is
/// short. This thread starts at once, and the workers join once the loop has run for 100 us, so a
/// shorter loop runs on this thread alone, as does a loop inside another, while one of a few long
/// calls has them shared from its start. Idle workers wait without spinning, so a computer whose
/// cores are busy with other programs loses nothing to them.
///
/// If a call throws, work not yet begun is dropped and the exception is rethrown on this thread.
template <class Body>
void parallelFor(std::size_t count, const Body& body, std::size_t grain = 1) {
  grain = std::max<std::size_t>(grain, 1);
  detail::runBatches((count + grain - 1) / grain, [&](std::size_t batch) {
    const std::size_t end = std::min(count, (batch + 1) * grain);
    for (std::size_t index = batch * grain; index < end; ++index) body(index);
  });
}

}  // namespace quiltmere
