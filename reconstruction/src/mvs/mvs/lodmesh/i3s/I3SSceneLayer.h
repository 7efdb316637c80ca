#pragma once

#include <optional>
#include <string>

#include <quiltmereSDK/BoundingBox.h>

#include "foundation/text/TreeValues.h"

namespace quiltmere::mvs {

/// The EPSG codes of a layer's output system.
struct I3SSystemCodes {
  /// Reads "EPSG:32650" or "EPSG:32650+5773". None unless the first code is that of WGS 84 itself,
  /// of its web Mercator projection or of one of its UTM zones.
  static std::optional<I3SSystemCodes> Parse(const std::string& definition);

  int horizontal = -1;
  /// Negative for none.
  int vertical = -1;
};

/// The document "3dSceneLayer.json" of an I3S 1.6 integrated mesh. `extent` is in the output
/// system.
Tree describeSceneLayer(const quiltmereSDK::BoundingBox3D& extent, const I3SSystemCodes& codes);

}  // namespace quiltmere::mvs
