#pragma once

#include <vector>

#include <Eigen/Core>
#include <boost/optional/optional.hpp>

namespace quiltmere::core {

/// A change of frame that keeps shapes: a shift, a rotation and a scale.
struct Similarity {
  Eigen::Vector3d Apply(const Eigen::Vector3d& point) const {
    return scale * (rotation * (point - origin));
  }

  Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  double scale = 1;
};

/// The similarity that best takes each source point to the target of the same index: a shift for
/// one pair, an exact fit for two, least squares for more.
///
/// A pair whose target lies within about 0.7 units of an earlier target is dropped with a warning.
/// There is no result when the lists differ in length, when fewer than `minimumCount` pairs remain,
/// or when the points fix no similarity: they coincide, lie on one line or are not finite.
boost::optional<Similarity> computeSimilarityFromControlPoints(
    const std::vector<Eigen::Vector3d>& source, const std::vector<Eigen::Vector3d>& target,
    int minimumCount);

}  // namespace quiltmere::core
