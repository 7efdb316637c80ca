/*
 * Decides whether the footprint of a box touches one of several outlines on the ground. The
 * constructor reduces polygons to rings of corners, and each test first looks for an edge that
 * meets the footprint and only then asks whether the footprint lies inside the ring.
 */
#include "master/tiling/TileRegions.h"

#include <algorithm>

namespace quiltmere::master {
namespace {

using Eigen::Vector2d;
using Footprint = quiltmereSDK::BoundingBoxImpl<Vector2d>;

constexpr std::size_t kMinCorners = 3;

/// Positive when the point lies to the left of the line from `from` to `to`.
double side(const Vector2d& from, const Vector2d& to, const Vector2d& point) {
  return (to.x() - from.x()) * (point.y() - from.y()) -
         (to.y() - from.y()) * (point.x() - from.x());
}

bool edgeTouches(const Vector2d& from, const Vector2d& to, const Footprint& footprint) {
  // The line through an edge runs on past its ends, so corners on both sides of it prove nothing
  // unless the boxes meet as well.
  if (!intersectBoxes(footprint, Footprint(from.cwiseMin(to), from.cwiseMax(to))).IsValid()) {
    return false;
  }
  bool anyLeft = false;
  bool anyRight = false;
  for (const Vector2d& corner : footprint.GetCorners()) {
    // A corner exactly on the line counts for both sides, so that a mere touch is enough.
    const double where = side(from, to, corner);
    anyLeft |= where >= 0;
    anyRight |= where <= 0;
  }
  return anyLeft && anyRight;
}

bool ringTouches(const std::vector<Vector2d>& ring, const Footprint& footprint) {
  // Where no edge touches the footprint, any one of its points tells whether it is inside.
  const Vector2d& probe = footprint.min;
  int winding = 0;
  for (std::size_t corner = 0; corner < ring.size(); ++corner) {
    const Vector2d& from = ring[corner];
    const Vector2d& to = ring[(corner + 1) % ring.size()];
    if (edgeTouches(from, to, footprint)) return true;
    // Only one end of an edge may lie at the height of the probe. With the probe at 5, an edge
    // rising from 0 to 5 is not counted and the next one from 5 to 10 is, so their shared corner
    // counts once.
    if (from.y() <= probe.y() && to.y() > probe.y() && side(from, to, probe) > 0) ++winding;
    if (from.y() > probe.y() && to.y() <= probe.y() && side(from, to, probe) < 0) --winding;
  }
  return winding != 0;
}

}  // namespace

TileRegions::TileRegions(const std::vector<quiltmereSDK::Polygon2D>& polygons, double zLow,
                         double zHigh)
    : zLow_(zLow), zHigh_(zHigh) {
  for (const quiltmereSDK::Polygon2D& polygon : polygons) {
    quiltmereSDK::LinearRing2D outline = polygon.GetExternalRing();
    outline.RemoveDuplicatePoints();
    if (outline.points.size() < kMinCorners) continue;
    auto& ring = rings_.emplace_back();
    for (const quiltmereSDK::Point2D& point : outline.points) ring.emplace_back(point.x, point.y);
  }
}

bool TileRegions::Intersects(const quiltmereSDK::BoundingBox3D& box) const {
  if (rings_.empty()) return true;
  // The box must lie wholly between the heights: with 0 and 100, one from 90 to 110 is refused.
  if (box.max.z() > zHigh_ || box.min.z() < zLow_) return false;
  const Footprint footprint(box.min.head<2>(), box.max.head<2>());
  return std::any_of(rings_.begin(), rings_.end(),
                     [&](const auto& ring) { return ringTouches(ring, footprint); });
}

}  // namespace quiltmere::master
