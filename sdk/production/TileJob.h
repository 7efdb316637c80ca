#pragma once

#include "job/FileJobTaskManager.h"
#include "sdk/production/ProductionScope.h"

namespace quiltmere::production {

/// Hands `job` to the queue as the tile's, and records it on the tile, which is then no longer
/// completed. `kind` begins the job's ID. Threads may submit different tiles, each to a queue
/// manager of its own.
bool submitTileJob(job::FileJobTaskManager& queue, const ProductionScope& scope, master::Tile& tile,
                   const std::wstring& kind, const std::wstring& name, const job::Job& job);

}  // namespace quiltmere::production
