#pragma once

#include <cstdint>

#include "foundation/platform/Path.h"

namespace quiltmere::mvs {

/// A cell of the grid in which global 3D Tiles are filed. At level L it is 180 / 2^L degrees wide
/// and high. Rows count from the equator and columns from the prime meridian; row 0 and column 0
/// reach to both sides of those lines.
struct GeographicCell {
  /// Takes degrees. A coordinate that is not finite counts as 0.
  static GeographicCell At(std::int32_t level, double longitude, double latitude);

  /// The folder of the cell's row, below the grid's own.
  Path Folder() const;

  std::int32_t level = 0;
  std::int32_t row = 0;
  std::int32_t column = 0;
};

}  // namespace quiltmere::mvs
