#pragma once

#include <vector>

#include <Eigen/Core>

#include "core/camera/CameraProjection.h"

namespace quiltmere::core {

struct TriangulationObservation {
  CameraProjection projection;
  /// Undistorted.
  Eigen::Vector2d pixel;
};

/// Finds the point where the rays of several views meet, by linear least squares.
class MultiViewTriangulation {
 public:
  void Add(const CameraProjection& projection, const Eigen::Vector2d& pixel) {
    observations_.push_back({projection, pixel});
  }

  bool HasEnoughViews() const { return observations_.size() >= 2; }

  /// Solves `iterations` times. The first pass favours distant views; each later one weights the
  /// views by the inverse of the depth just found, which evens out their errors in pixels.
  /// The point is not finite when the rays fix none: they are parallel, or start at one place.
  Eigen::Vector3d Compute(int iterations) const;

 private:
  std::vector<TriangulationObservation> observations_;
};

}  // namespace quiltmere::core
