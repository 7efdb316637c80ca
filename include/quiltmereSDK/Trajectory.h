#pragma once

#include <vector>

#include <Eigen/Core>

namespace quiltmereSDK {

/// Where a moving scanner was, and when.
struct Trajectory {
  /// Time stamps in ascending order, by the same clock as those of the scanned points.
  std::vector<double> times;
  /// The sensor's position at each of those times.
  std::vector<Eigen::Vector3d, Eigen::aligned_allocator<Eigen::Vector3d>> positions;
};

}  // namespace quiltmereSDK
