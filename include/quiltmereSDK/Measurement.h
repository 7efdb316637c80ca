#pragma once

#include <cstdint>

#include <Eigen/Core>

namespace quiltmereSDK {

/// Where a control point or a tie point appears in one photo.
struct Measurement {
  /// The ID of the photo, within the block that holds the point.
  std::int32_t photoId = -1;
  /// The position in the photo as taken (with lens distortion), in pixels from its top-left
  /// corner: x to the right, y downwards.
  Eigen::Vector2d position = Eigen::Vector2d::Zero();
};

}  // namespace quiltmereSDK
