#pragma once

#include <cstdint>

namespace quiltmereSDK {

/// Which coordinates of a control point constrain the adjustment. Also `ControlPoint::Category`.
enum class ControlPointCategory : std::int32_t {
  /// All three.
  Full = 0,
  /// The position on the map, but not the height.
  Horizontal = 1,
  /// The height alone.
  Vertical = 2,
};

}  // namespace quiltmereSDK
