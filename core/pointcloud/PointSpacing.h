#pragma once

#include <cstddef>
#include <vector>

#include <Eigen/Core>

namespace quiltmere::core {

constexpr std::size_t kSpacingSampleSize = 10'000'000;

/// How densely points sample their surface, in their own unit. A point's spacing is its mean
/// distance to the 15 nearest points, itself among them. Spacings of 0 are left out, and the rest
/// are clamped to their 2nd and 98th percentiles.
///
/// More than `sampleSize` points are thinned at random to about that many, and the result is scaled
/// back. False, with an ERROR line and the outputs untouched, when no two points are apart.
bool estimatePointSpacing(const std::vector<Eigen::Vector3d>& points, double& min, double& median,
                          double& mean, double& max, std::size_t sampleSize = kSpacingSampleSize);

}  // namespace quiltmere::core
