/*
 * Sets up two linear equations per view for the unknown point, sums them into 3x3 normal equations
 * and solves those anew on each pass, with weights taken from the depths of the pass before. Views
 * that share one centre are turned away before any solving, and near-parallel rays are caught by
 * the determinant. Both cases give a point of NaNs.
 */
#include "core/camera/MultiViewTriangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/LU>

namespace quiltmere::core {
namespace {

using Observations = std::vector<TriangulationObservation>;

Eigen::Vector3d noPoint() {
  return Eigen::Vector3d::Constant(std::numeric_limits<double>::quiet_NaN());
}

// An empty list gives false without reaching `front()`, so `solveWeighted` can count on a first
// observation. The tolerance is relative: for centres 6.4e6 from the origin, gaps up to about
// 6.4e-7 count as none.
bool hasBaseline(const Observations& observations) {
  constexpr double kRelativeRounding = 1e-13;
  return std::any_of(observations.begin(), observations.end(), [&](const auto& observation) {
    return !observation.projection.cameraCenter.isApprox(
        observations.front().projection.cameraCenter, kRelativeRounding);
  });
}

/// Rounding leaves the normal matrix of parallel rays a determinant that is tiny, but not 0.
bool isSingular(const Eigen::Matrix3d& normalMatrix) {
  // The determinant grows with the cube of the matrix's scale, as does the cubed trace, so scaling
  // all weights alike does not change the verdict.
  constexpr double kLeastRelativeDeterminant = 1e-15;
  return normalMatrix.determinant() <=
         kLeastRelativeDeterminant * std::pow(normalMatrix.trace(), 3);
}

Eigen::Vector3d solveWeighted(const Observations& observations,
                              const std::vector<double>& weights) {
  // Solving for the offset from one camera keeps the digits that earth-centred coordinates cost.
  const Eigen::Vector3d anchor = observations.front().projection.cameraCenter;

  Eigen::Matrix3d normalMatrix = Eigen::Matrix3d::Zero();
  Eigen::Vector3d rightSide = Eigen::Vector3d::Zero();
  for (std::size_t i = 0; i < observations.size(); ++i) {
    const auto& [projection, pixel] = observations[i];
    const Eigen::Vector3d p4 = projection.M * anchor + projection.p4;
    for (const int axis : {0, 1}) {
      // With the point written as anchor + d, u = (M0 d + p0) / (M2 d + p2) becomes (M0 - u M2) d
      // = u p2 - p0, which is linear in d.
      const Eigen::RowVector3d row =
          weights[i] * (projection.M.row(axis) - pixel[axis] * projection.M.row(2));
      normalMatrix += row.transpose() * row;
      rightSide += row.transpose() * (weights[i] * (pixel[axis] * p4.z() - p4[axis]));
    }
  }
  if (isSingular(normalMatrix)) return noPoint();
  return anchor + normalMatrix.inverse() * rightSide;
}

}  // namespace

Eigen::Vector3d MultiViewTriangulation::Compute(int iterations) const {
  Eigen::Vector3d point = noPoint();
  if (!hasBaseline(observations_)) return point;

  std::vector<double> weights(observations_.size(), 1.0);
  for (int pass = 0; pass < iterations; ++pass) {
    point = solveWeighted(observations_, weights);
    for (std::size_t i = 0; i < observations_.size(); ++i) {
      double depth = 0;
      observations_[i].projection.Project(point, depth);
      // A row's residual is the pixel error times the depth: at depth 20 an error of one pixel
      // counts as 20, and the weight 1/20 brings it back to 1. The sign is irrelevant, as weights
      // enter squared. A depth of 0 keeps the former weight.
      if (depth != 0) weights[i] = 1 / depth;
    }
  }
  return point;
}

}  // namespace quiltmere::core
