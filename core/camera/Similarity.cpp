#include "core/camera/Similarity.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <Eigen/Geometry>

#include "core/geodesy/Rotations.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

using Points = std::vector<Eigen::Vector3d>;

constexpr double kDuplicateSquaredDistance = 0.5;
constexpr double kNegligibleSingularValue = 1e-7;

bool repeatsEarlierPoint(const Points& points, std::size_t index) {
  return std::any_of(points.data(), points.data() + index, [&](const Eigen::Vector3d& earlier) {
    return (earlier - points[index]).squaredNorm() < kDuplicateSquaredDistance;
  });
}

/// The similarity with this rotation and scale that takes `source` to `target`.
Similarity pinnedAt(const Eigen::Matrix3d& rotation, double scale, const Eigen::Vector3d& source,
                    const Eigen::Vector3d& target) {
  return {rotation, source - rotation.transpose() * target / scale, scale};
}

/// The squared distance of the vector from each axis, but 0 for the axis nearest to it.
Eigen::Vector3d clearanceFromAxes(const Eigen::Vector3d& vector) {
  const Eigen::Vector3d squares = vector.cwiseAbs2();
  Eigen::Vector3d clearance(squares.y() + squares.z(), squares.x() + squares.z(),
                            squares.x() + squares.y());
  *std::min_element(clearance.begin(), clearance.end()) = 0;
  return clearance;
}

/// A right-handed frame with its first column along `direction` and its second across `axis`.
Eigen::Matrix3d frameAlong(const Eigen::Vector3d& direction, int axis) {
  Eigen::Matrix3d frame;
  frame.col(0) = direction.normalized();
  frame.col(1) = Eigen::Vector3d::Unit(axis).cross(direction).normalized();
  frame.col(2) = frame.col(0).cross(frame.col(1));
  return frame;
}

/// Two pairs leave the roll about their line open: it is settled by an axis that is near neither.
boost::optional<Similarity> fitTwoPairs(const Points& source, const Points& target) {
  const Eigen::Vector3d from = source[1] - source[0];
  const Eigen::Vector3d to = target[1] - target[0];
  const Eigen::Vector3d clearance = clearanceFromAxes(from).cwiseMin(clearanceFromAxes(to));
  for (int axis = 0; axis < 3; ++axis) {
    if (clearance[axis] > 0) {
      return pinnedAt(frameAlong(to, axis) * frameAlong(from, axis).transpose(),
                      to.norm() / from.norm(), source[0], target[0]);
    }
  }
  return boost::none;
}

Eigen::Vector3d meanOf(const Points& points) {
  return std::accumulate(points.begin(), points.end(), Eigen::Vector3d(0, 0, 0)) /
         static_cast<double>(points.size());
}

/// Umeyama's method.
boost::optional<Similarity> fitLeastSquares(const Points& source, const Points& target) {
  const Eigen::Vector3d sourceMean = meanOf(source);
  const Eigen::Vector3d targetMean = meanOf(target);
  const auto count = static_cast<double>(source.size());
  Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
  double sourceVariance = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    covariance += (target[i] - targetMean) * (source[i] - sourceMean).transpose() / count;
    sourceVariance += (source[i] - sourceMean).squaredNorm() / count;
  }

  Eigen::Matrix3d u;
  Eigen::Vector3d singularValues;
  Eigen::Matrix3d vTransposed;
  if (!svd3x3(covariance, u, singularValues, vTransposed)) return boost::none;
  if (singularValues[1] < kNegligibleSingularValue) return boost::none;

  // The sign comes from U and V. For points in one plane that of the covariance's determinant is
  // rounding noise, and following it would mirror the block.
  const Eigen::Vector3d signs(1, 1, u.determinant() * vTransposed.determinant() < 0 ? -1 : 1);
  return pinnedAt(u * signs.asDiagonal() * vTransposed, singularValues.dot(signs) / sourceVariance,
                  sourceMean, targetMean);
}

boost::optional<Similarity> fit(const Points& source, const Points& target) {
  switch (source.size()) {
    case 0:
      return boost::none;
    case 1:
      return pinnedAt(Eigen::Matrix3d::Identity(), 1, source[0], target[0]);
    case 2:
      return fitTwoPairs(source, target);
    default:
      return fitLeastSquares(source, target);
  }
}

bool isFinite(const Similarity& similarity) {
  return similarity.rotation.allFinite() && similarity.origin.allFinite() &&
         std::isfinite(similarity.scale);
}

}  // namespace

boost::optional<Similarity> computeSimilarityFromControlPoints(const Points& source,
                                                               const Points& target,
                                                               int minimumCount) {
  if (source.size() != target.size()) return boost::none;

  Points keptSource;
  Points keptTarget;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (repeatsEarlierPoint(target, i)) {
      logWarning("remove duplicate control point");
      continue;
    }
    keptSource.push_back(source[i]);
    keptTarget.push_back(target[i]);
  }
  if (static_cast<int>(keptSource.size()) < minimumCount) return boost::none;

  const auto similarity = fit(keptSource, keptTarget);
  return similarity && isFinite(*similarity) ? similarity : boost::none;
}

}  // namespace quiltmere::core
