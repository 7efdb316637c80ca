#pragma once

#include <vector>

#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/Polygon2D.h>

namespace quiltmere::master {

/// Outlines on the ground, between two heights, of which a tile must touch one.
class TileRegions {
 public:
  /// Holes do not count, nor do outlines of fewer than three corners.
  TileRegions(const std::vector<quiltmereSDK::Polygon2D>& polygons, double zLow, double zHigh);

  /// Whether the box lies between the heights and its footprint shares a point with the area of an
  /// outline. Without outlines every box does.
  bool Intersects(const quiltmereSDK::BoundingBox3D& box) const;

 private:
  std::vector<std::vector<Eigen::Vector2d>> rings_;
  double zLow_;
  double zHigh_;
};

}  // namespace quiltmere::master
