#pragma once

#include <string_view>

#include "core/pointcloud/PointCloud.h"
#include "foundation/text/TreeValues.h"

// How documents describe clouds and scans. The points themselves are in the scans' files.

namespace quiltmere::core {

/// Always true. A missing value is kept, but a missing position or trajectory is cleared.
bool readPointCloudScan(const Tree& node, PointCloudScan& scan);
void writePointCloudScan(Tree& node, const PointCloudScan& scan);
/// Writes the scan into a new child at `key`.
void putPointCloudScan(Tree& parent, std::string_view key, const PointCloudScan& scan);

/// Always true. A missing value is kept, but for the colour mode, which becomes 0. Scans are added
/// to those the cloud has.
bool readPointCloud(const Tree& node, PointCloud& cloud);
void writePointCloud(Tree& node, const PointCloud& cloud);

}  // namespace quiltmere::core
