#include "tests/support/PeakMemory.h"

#include <cmath>
#include <fstream>
#include <string>

#include <malloc.h>

namespace quiltmere::test {

namespace {

/// A field of a /proc file that is given in kibibytes, in millions of bytes.
double statusMegabytes(const std::string& field, const char* file = "/proc/self/status") {
  std::ifstream status(file);
  double kibibytes = 0;
  for (std::string word; status >> word;) {
    if (word == field && status >> kibibytes) return kibibytes * 1024 / 1e6;
  }
  return std::nan("");
}

}  // namespace

void resetPeakMemory() {
  constexpr int kResetPeakCommand = 5;
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << kResetPeakCommand;
}

double peakMegabytes() { return statusMegabytes("VmHWM:"); }

double residentMegabytes() { return statusMegabytes("VmRSS:"); }

double availableMegabytes() { return statusMegabytes("MemAvailable:", "/proc/meminfo"); }

}  // namespace quiltmere::test
