/*
 * Finds the box around a spatial polygon's rings and the turning direction of its outline with
 * heights ignored.
 */
#include "core/geometry/Polygon3D.h"

#include <quiltmereSDK/LinearRing2D.h>

namespace quiltmere::core {

quiltmereSDK::BoundingBox3D Polygon3D::GetBoundingBox() const {
  quiltmereSDK::BoundingBox3D box;
  for (const Eigen::Vector3d& point : externalRing) box.Extend(point);
  for (const LinearRing3D& ring : internalRings) {
    for (const Eigen::Vector3d& point : ring) box.Extend(point);
  }
  return box;
}

bool Polygon3D::IsClockwiseXY() const {
  quiltmereSDK::LinearRing2D fromAbove;
  // An upright rectangle collapses to A, B, B, A, which leaves two distinct corners and gives
  // false.
  for (const Eigen::Vector3d& point : externalRing) fromAbove.AppendPoint({point.x(), point.y()});
  return fromAbove.IsClockwise();
}

}  // namespace quiltmere::core
