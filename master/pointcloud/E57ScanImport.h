#pragma once

#include <cstddef>
#include <string>

#include "core/pointcloud/PointCloud.h"
#include "core/scanformats/e57/E57File.h"
#include "master/pointcloud/SensorTrajectory.h"

namespace quiltmere::master {

constexpr char kE57TimeField[] = "timeStamp";

/// Appends the scan with this index and header to `cloud`: its valid points, placed by its pose and
/// converted as Importers.h describes. After a failure, which is logged, the cloud is of no use.
bool readE57Scan(core::E57File& file, std::size_t index, const core::E57Scan& header,
                 const std::string& inputSrs, const std::string& targetSrs,
                 core::PointCloud& cloud);
bool readE57ScanWithTrajectories(core::E57File& file, std::size_t index,
                                 const core::E57Scan& header, const std::string& inputSrs,
                                 const std::string& targetSrs, core::PointCloud& cloud,
                                 const SensorTrajectories& trajectories);

}  // namespace quiltmere::master
