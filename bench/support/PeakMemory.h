#pragma once

namespace quiltmere::bench {

/// Returns freed memory to the system, and starts the peak anew from what is resident then.
void resetPeakMemory();

/// The most memory that has been resident since the last reset, in millions of bytes.
double peakMegabytes();

/// The memory that is resident now, in millions of bytes.
double residentMegabytes();

}  // namespace quiltmere::bench
