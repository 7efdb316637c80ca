#pragma once

#include <vector>

#include <quiltmereSDK/JobStatus.h>
#include <quiltmereSDK/TileJobRunningInfo.h>

#include "job/FileJobTaskManager.h"
#include "master/reconstruction/Production.h"

namespace quiltmere::production {

/// Replaces `infos` by an entry for each submitted or completed tile, and combines them. A tile
/// whose job has completed remembers that, and its feedback is not read again. `Unknown`, with an
/// ERROR line, when a tile's feedback file is gone.
quiltmereSDK::JobStatus queryProductionStatus(master::Production& production,
                                              job::FileJobTaskManager& queue, double& percent,
                                              std::vector<quiltmereSDK::TileJobRunningInfo>& infos);

}  // namespace quiltmere::production
