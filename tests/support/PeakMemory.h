#pragma once

#include <chrono>

// GCC says which sanitizer it builds with by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILTMERE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILTMERE_SANITIZED 1
#endif
#endif

namespace quiltmere::test {

#ifdef QUILTMERE_SANITIZED
// A sanitizer's shadow memory and quarantine are not the work's: bounds that are near what the work
// needs hold only without one.
inline constexpr bool kMemoryIsTheTests = false;
// Its checks make the work several times slower, clang's more than GCC's: a bound on time is
// multiplied by this.
inline constexpr int kSlowdown = 4;
#else
inline constexpr bool kMemoryIsTheTests = true;
inline constexpr int kSlowdown = 1;
#endif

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
