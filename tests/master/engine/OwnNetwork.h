#pragma once

namespace quiltmere::test {

/// Puts the process into a network namespace of its own, with a user namespace where that takes
/// one, so that engines and managers there meet nobody else's. The process must still have a single
/// thread. False where neither can be made.
bool enterOwnNetwork();

}  // namespace quiltmere::test
