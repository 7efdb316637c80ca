#pragma once

#include <vector>

#include <Eigen/Core>

#include "core/camera/IntrinsicBase.h"
#include "core/geodesy/Pose.h"

namespace quiltmere::core {

struct ReprojectionObservation {
  /// Not owned, and not null.
  const IntrinsicBase* intrinsic = nullptr;
  /// From the world to the camera.
  Pose pose;
  /// The pixel as measured, with distortion.
  Eigen::Vector2d observed;
};

/// Moves `point` to where the sum of its squared reprojection errors is least. Only views with a
/// Brown model pull on it.
///
/// Gives the number of steps tried, which is 0 when there was nothing to improve. When the solver
/// fails it gives -1 and leaves the point alone.
int RefineTriangulatedPoint(const std::vector<ReprojectionObservation>& observations,
                            Eigen::Vector3d& point, int maxIterations);

}  // namespace quiltmere::core
