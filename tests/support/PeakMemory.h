#pragma once

#include <chrono>

namespace quiltmere::test {

/// Returns freed memory to the system, and starts the peak anew from what is resident then.
void resetPeakMemory();

/// The most memory that has been resident since the last reset, in millions of bytes.
double peakMegabytes();

/// What a piece of work cost: wall time, and the peak of resident memory while it ran (which
/// includes what the process held before).
struct Cost {
  double seconds;
  double peakMegabytes;
};

template <class Work>
Cost measure(const Work& work) {
  resetPeakMemory();
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {elapsed.count(), peakMegabytes()};
}

}  // namespace quiltmere::test
