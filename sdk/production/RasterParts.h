#pragma once

#include "mvs/lodmesh/TileLayoutInfo.h"
#include "sdk/production/ProductionScope.h"

namespace quiltmere::production {

/// A square of the orthophoto or surface model, with the mesh tiles that it shows.
struct RasterPartInfo {
  std::wstring Name;
  std::vector<mvs::TileLayoutInfo> Tiles;
  /// In the output system, without heights.
  BoundingBox3D BoundingBox;
};

/// Cuts the extent of the reconstruction's tiles into parts of the option's image size, column by
/// column, and keeps those that meet a submitted tile. A sampling distance of 0 is first set to the
/// ground resolution. None, with a log line, when the parts have no usable size or place.
std::optional<std::vector<RasterPartInfo>> computeRasterParts(const ProductionScope& scope);

}  // namespace quiltmere::production
