#pragma once

#include <cstdint>

namespace quiltmereSDK {

/// The frame of a block's poses and tracks. Every value but `Geographic` counts as local.
enum class PositioningType : std::int32_t {
  /// Earth-centred coordinates (EPSG:4978).
  Geographic = 0,
  /// A frame of the block's own, with no known place on the earth.
  Local = 1,
};

}  // namespace quiltmereSDK
