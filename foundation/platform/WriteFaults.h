#pragma once

#include <cstdint>
#include <system_error>

// Every operation of this library that changes a file or a folder counts itself here first, so that
// a test can make exactly one of them fail, as a failing disk would.

namespace quiltmere {

/// Makes the `n`th change from now on fail with EIO (1 is the next); 0 makes none fail. Serves
/// tests only.
void failNthWrite(std::uint64_t n);

/// Whether the change that was to fail has been reached since `failNthWrite`.
bool writeFaultHappened();

/// Counts one change: EIO when it is the one to fail, otherwise empty.
std::error_code countWrite();

}  // namespace quiltmere
