#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <quiltmereSDK/Measurement.h>

namespace quiltmereSDK {

/// A tie point of an aerotriangulated block, as `AeroTriangulation::GetTracks` gives it.
struct CalibrationPoint {
  /// The position in the block's frame: earth-centred metres when the block is georeferenced.
  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  /// Where the point was found in the photos.
  std::vector<Measurement> measurements;
  /// The red part of the point's colour.
  std::uint8_t red = 0;
  /// The green part of the point's colour.
  std::uint8_t green = 0;
  /// The blue part of the point's colour.
  std::uint8_t blue = 0;
};

}  // namespace quiltmereSDK
