#pragma once

#include "job/FileJobTaskManager.h"
#include "master/reconstruction/Production.h"

namespace quiltmere::production {

/// Writes the production's scene files, saves the block with the jobs to come, and then sends one
/// job for each selected tile, from the centre outwards. False when the files or the block cannot
/// be written, and nothing is submitted then; or when the queue refuses a job, and the tiles that
/// went in before it stay submitted, as the block records.
bool submitMeshProduction(master::Production& production, const job::FileJobTaskManager& queue);

/// Submits one job that renders and merges the rasters of the tiles submitted so far. A single tile
/// "Raster" carries it, in place of the production's own. False when no raster meets such a tile.
bool SubmitDOMDSM(master::Production& production);

}  // namespace quiltmere::production
