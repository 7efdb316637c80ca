#pragma once

#include <chrono>

namespace quiltmere::test {

/// Returns freed memory to the system, and starts the peak anew from what is resident then.
void resetPeakMemory();

/// The most memory that has been resident since the last reset, in millions of bytes.
double peakMegabytes();

/// The memory resident now, in millions of bytes.
double residentMegabytes();

/// The memory that the system could give to programs without swapping, in millions of bytes.
double availableMegabytes();

/// What a piece of work cost: wall time, and how far resident memory rose above what the process
/// held before, at its peak.
struct Cost {
  double seconds;
  double peakMegabytes;
};

template <class Work>
Cost measure(const Work& work) {
  resetPeakMemory();
  const double before = residentMegabytes();
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {elapsed.count(), peakMegabytes() - before};
}

}  // namespace quiltmere::test
