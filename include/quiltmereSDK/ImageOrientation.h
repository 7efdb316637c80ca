#pragma once

#include <cstdint>

namespace quiltmereSDK {

/// Which way a camera's X and Y axes run in its pictures. It says how to understand rotations that
/// come from outside; adjusted poses always use `XRightYDown`.
enum class ImageOrientation : std::int32_t {
  /// X to the right and Y downwards, as pixels are counted.
  XRightYDown = 0,
  /// X to the right and Y upwards.
  XRightYUp = 1,
  /// X to the left and Y downwards.
  XLeftYDown = 2,
  /// X to the left and Y upwards.
  XLeftYUp = 3,
  /// X upwards and Y to the left.
  XUpYLeft = 4,
  /// X upwards and Y to the right.
  XUpYRight = 5,
  /// X downwards and Y to the right.
  XDownYRight = 6,
  /// X downwards and Y to the left.
  XDownYLeft = 7,
};

}  // namespace quiltmereSDK
