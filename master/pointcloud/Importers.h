#pragma once

#include <string>

#include "master/pointcloud/PointCloud.h"
#include "master/pointcloud/SensorTrajectory.h"

// Each importer turns one file into a new cloud without an owner, or gives null after an ERROR
// line.
//
// `inputSrs` defines the system of the file; when it is empty or unknown nothing is converted.
// Otherwise the points end up in `targetSrs`, or, when that is empty, in an ENU frame at the
// sensor. Those with trajectories keep only the points whose times are covered, and give them
// normals.

namespace quiltmere::master {

/// These two choose by the file's extension: "e57", "las" or "laz", in any case.
PointCloud* importPointCloud(const Path& path,
                             const boost::optional<Eigen::Vector3d>& sourcePosition,
                             const std::string& inputSrs, const std::string& targetSrs);
PointCloud* importPointCloudWithTrajectories(const Path& path,
                                             const SensorTrajectories& trajectories,
                                             const std::string& inputSrs,
                                             const std::string& targetSrs);

/// A scan for each of the file's. Their own poses say where the sensor was: `sourcePosition` only
/// insists that there is just one.
PointCloud* importE57(const Path& path, const boost::optional<Eigen::Vector3d>& sourcePosition,
                      const std::string& inputSrs, const std::string& targetSrs);
PointCloud* importE57WithTrajectories(const Path& path, const SensorTrajectories& trajectories,
                                      const std::string& inputSrs, const std::string& targetSrs);

/// One scan. Without `sourcePosition`, the sensor is put at the centre of the header's box.
PointCloud* importLas(const Path& path, const boost::optional<Eigen::Vector3d>& sourcePosition,
                      const std::string& inputSrs, const std::string& targetSrs);
PointCloud* importLasWithTrajectories(const Path& path, const SensorTrajectories& trajectories,
                                      const std::string& inputSrs, const std::string& targetSrs);

}  // namespace quiltmere::master
