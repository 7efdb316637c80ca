#pragma once

#include <string>
#include <vector>

#include <boost/optional.hpp>
#include <quiltmereSDK/Trajectory.h>

namespace quiltmere::master {

/// A trajectory, and which system its positions are in. A client gives them in the system of the
/// files to be imported; the import that first converts points converts them too, once.
struct SensorTrajectory : quiltmereSDK::Trajectory {
  bool converted = false;
  /// The definition of the system they were converted into, which outlives the clouds that have it.
  std::string convertedSrs = {};
};

using SensorTrajectories = std::vector<SensorTrajectory>;

/// Sets `position` to where the sensor was at `time`, by the first trajectory that spans that time,
/// and gives that trajectory. Null, with `position` untouched, when none does. A trajectory whose
/// times and positions differ in number is passed over.
const SensorTrajectory* interpolateTrajectoryPosition(const SensorTrajectories& trajectories,
                                                      double time, Eigen::Vector3d& position);

/// The first position of the first trajectory that has any.
boost::optional<Eigen::Vector3d> firstTrajectoryPosition(const SensorTrajectories& trajectories);

}  // namespace quiltmere::master
