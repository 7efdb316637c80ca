#pragma once

#include <array>
#include <vector>

#include <Eigen/Core>

#include "master/reconstruction/Boxes.h"

namespace quiltmere::core {
struct CameraView;
}

namespace quiltmere::master {

/// The space that a view sees, between its near and far depth.
class Frustum {
 public:
  /// Overlaps nothing.
  Frustum() = default;
  /// That of a view without a depth range overlaps nothing either.
  explicit Frustum(const core::CameraView& view);

  /// Never false for a box that reaches into the frustum; it may be true for one that passes near
  /// an edge.
  bool OverlapsBox(const BoundingBox3D& box) const {
    return boxesTouch(bounds_, box) && !IsOutsideAPlane(box);
  }

 private:
  /// The inside is where `normal` . x + `offset` is negative.
  struct Plane {
    Eigen::Vector3d normal;
    double offset;
  };

  bool IsOutsideAPlane(const BoundingBox3D& box) const;

  BoundingBox3D bounds_;
  std::vector<Plane> planes_;
};

}  // namespace quiltmere::master
