#pragma once

#include "foundation/platform/Path.h"

// The life of a block's AT job. A function that fails has logged why.

namespace quiltmere {

namespace master {
class AeroTriangulation;
}

/// Hands the block to the engines as a calibration file and a job of one task, and saves the block
/// with that job. True once the job is in the queue, even when the block cannot be saved.
bool submitATJob(master::AeroTriangulation& block);

/// Empty for a block that was never submitted.
Path getATFeedbackFile(const master::AeroTriangulation& block);

/// Takes the result of the finished job into the block, and saves it. False, leaving the block not
/// completed, when the result file cannot be read.
bool completeATJob(master::AeroTriangulation& block);

}  // namespace quiltmere
