#include "tests/support/PeakMemory.h"

#include <cmath>
#include <fstream>
#include <string>

#include <malloc.h>

namespace quiltmere::test {

void resetPeakMemory() {
  constexpr int kResetPeakCommand = 5;
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << kResetPeakCommand;
}

double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  double kibibytes = 0;
  for (std::string word; status >> word;) {
    if (word == "VmHWM:" && status >> kibibytes) return kibibytes * 1024 / 1e6;
  }
  return std::nan("");
}

}  // namespace quiltmere::test
