#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <quiltmereSDK/Rgb.h>

namespace quiltmereSDK {

/// The points of one scan. Each array after the first is empty, or has an item for each position.
struct PointCloudPoints {
  /// In the system of the scan's cloud.
  std::vector<Eigen::Vector3d, Eigen::aligned_allocator<Eigen::Vector3d>> positions;
  /// Unit vectors from the points towards the sensor.
  std::vector<Eigen::Vector3f, Eigen::aligned_allocator<Eigen::Vector3f>> normals;
  /// Red, green and blue.
  std::vector<Rgb<std::uint8_t>> colors;
  /// The bit patterns of signed values, from -32767 for the weakest echo to 32767.
  std::vector<std::uint16_t> intensities;
};

}  // namespace quiltmereSDK
