#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "foundation/text/TreeValues.h"

namespace quiltmere::master {

enum class TilingMode : std::int32_t { NoTiling = 0, PlanarGrid = 1, CubicGrid = 2 };
enum class OriginMode : std::int32_t { Automatic = 0, Custom = 1 };

/// How a reconstruction's region is cut into tiles. Lengths are in its reference system.
struct Tiling {
  OriginMode oriMode = OriginMode::Automatic;
  TilingMode mode = TilingMode::NoTiling;
  /// The edge of a tile. The division chooses one for 0, and raises one that is too small.
  double tileSize = 0;
  /// The last estimate; it has no effect on the division.
  double estimateMaximumMemoryUsage = 0;
  /// The corner of cell 0. Every division works out an automatic origin anew.
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  /// How far neighbouring tiles overlap, as a share of the tile size.
  double overlapRatio = 0.1;
};

/// Whether two records divide a region alike.
bool dividesAlike(const Tiling& a, const Tiling& b);

bool readTree(const Tree& node, Tiling& tiling);
void writeTree(Tree& node, const Tiling& tiling);

}  // namespace quiltmere::master
