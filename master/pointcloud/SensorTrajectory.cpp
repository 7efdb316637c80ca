/*
 * Finds where the sensor was at a given time, by linear interpolation in the first trajectory that
 * covers it. The test for coverage must come first, because the interpolation relies on it.
 */
#include "master/pointcloud/SensorTrajectory.h"

#include <algorithm>

namespace quiltmere::master {
namespace {

// Both ends count as covered. Lists of unequal length cover nothing, nor does a NaN time match,
// since its comparisons are false.
bool spans(const SensorTrajectory& trajectory, double time) {
  const std::vector<double>& times = trajectory.times;
  return !times.empty() && times.size() == trajectory.positions.size() && time >= times.front() &&
         time <= times.back();
}

Eigen::Vector3d interpolate(const SensorTrajectory& trajectory, double time) {
  const std::vector<double>& times = trajectory.times;
  // The last time has no later neighbour. A trajectory with a single time also ends here, so the
  // search below has at least two.
  if (time == times.back()) return trajectory.positions.back();
  // Without its ends, the search stays in range even when a client's times are out of order.
  const std::size_t after =
      std::upper_bound(times.begin() + 1, times.end() - 1, time) - times.begin();
  const std::size_t before = after - 1;
  // The weight belongs to the earlier position: at time 12 between 10 and 20 it is 0.8, leaving
  // 0.2 for the later one.
  const double weight = (times[after] - time) / (times[after] - times[before]);
  return (1 - weight) * trajectory.positions[after] + weight * trajectory.positions[before];
}

}  // namespace

const SensorTrajectory* interpolateTrajectoryPosition(const SensorTrajectories& trajectories,
                                                      double time, Eigen::Vector3d& position) {
  // Where trajectories overlap in time, the earlier in the list wins. Without a match, `position`
  // is left as it was.
  for (const SensorTrajectory& trajectory : trajectories) {
    if (!spans(trajectory, time)) continue;
    position = interpolate(trajectory, time);
    return &trajectory;
  }
  return nullptr;
}

boost::optional<Eigen::Vector3d> firstTrajectoryPosition(const SensorTrajectories& trajectories) {
  for (const SensorTrajectory& trajectory : trajectories) {
    if (!trajectory.positions.empty()) return trajectory.positions.front();
  }
  return boost::none;
}

}  // namespace quiltmere::master
