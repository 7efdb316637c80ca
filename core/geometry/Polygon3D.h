#pragma once

#include <vector>

#include <Eigen/Core>
#include <quiltmereSDK/BoundingBox.h>

namespace quiltmere::core {

/// An outline in space, usually closed by a last point equal to the first.
using LinearRing3D = std::vector<Eigen::Vector3d>;

/// A surface in space, given by its outline and its holes.
struct Polygon3D {
  /// The box around all rings; the empty box when they have no points.
  quiltmereSDK::BoundingBox3D GetBoundingBox() const;

  /// `LinearRing2D::IsClockwise` of the outline as seen from above.
  bool IsClockwiseXY() const;

  LinearRing3D externalRing;
  std::vector<LinearRing3D> internalRings;
};

}  // namespace quiltmere::core
