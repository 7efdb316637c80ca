#pragma once

#include <cstdint>
#include <optional>

#include "foundation/image/RgbImage.h"

namespace quiltmere::master {

/// Two pictures of one width.
struct CoverageImages {
  /// One pixel for each cell, between white margins. A cell that no photo sees is white.
  RgbImage coverageImage;
  /// The colour scale with its numbers.
  RgbImage coverageLegendImage;
};

/// From the number of photos that see each cell; none when no cell is seen.
std::optional<CoverageImages> drawCoverage(const Raster<std::int32_t>& counts);

}  // namespace quiltmere::master
