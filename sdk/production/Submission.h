#pragma once

#include "job/FileJobTaskManager.h"
#include "master/reconstruction/Production.h"

namespace quiltmere::production {

/// Writes the production's scene files, and then one job for each selected tile, from the centre
/// outwards. False when the files cannot be written, and nothing is submitted then; or when the
/// queue refuses a job, and the tiles that went in before it stay submitted.
bool submitMeshProduction(master::Production& production, const job::FileJobTaskManager& queue);

/// Submits one job that renders and merges the rasters of the tiles submitted so far. A single tile
/// "Raster" carries it, in place of the production's own.
bool SubmitDOMDSM(master::Production& production);

}  // namespace quiltmere::production
