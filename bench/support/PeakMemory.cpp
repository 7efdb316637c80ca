/*
 * Reads the process's memory figures from Linux's /proc and resets the recorded peak there.
 */
#include "bench/support/PeakMemory.h"

#include <cmath>
#include <fstream>
#include <string>

#include <malloc.h>

namespace quiltmere::bench {

void resetPeakMemory() {
  constexpr int kResetPeakCommand = 5;
  // Trimmed before the reset, so that freed heap pages do not count in the new peak.
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << kResetPeakCommand;
}

namespace {

double megabytesOf(const std::string& field) {
  std::ifstream status("/proc/self/status");
  double kibibytes = 0;
  for (std::string word; status >> word;) {
    // The file counts in units of 1024 bytes: 2000 there gives 2.048.
    if (word == field && status >> kibibytes) return kibibytes * 1024 / 1e6;
  }
  return std::nan("");
}

}  // namespace

double peakMegabytes() { return megabytesOf("VmHWM:"); }

double residentMegabytes() { return megabytesOf("VmRSS:"); }

}  // namespace quiltmere::bench
