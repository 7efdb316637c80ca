#pragma once

#include <cstdint>

namespace quiltmereSDK {

/// The lens model of a photo group's camera.
enum class CameraType : std::int32_t {
  /// A pinhole camera with radial and tangential distortion.
  Perspective = 0,
  /// A fisheye lens. Such a group can be stored and exchanged, but not aerotriangulated.
  Fisheye = 1,
};

}  // namespace quiltmereSDK
