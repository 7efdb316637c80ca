#include "core/camera/SphereTree.h"

#include <algorithm>
#include <utility>

#include "foundation/Parallel.h"

namespace quiltmere::core {
namespace {

constexpr std::size_t kMostPointsInLeaf = 128;

}  // namespace

SphereTree::SphereTree(std::vector<Eigen::Vector3d> points) : points_(std::move(points)) {
  if (points_.empty()) return;
  std::size_t leafCount = 1;
  while (leafCount * kMostPointsInLeaf < points_.size()) leafCount *= 2;
  nodes_.resize(2 * leafCount);
  nodes_[kRoot].last = points_.size();

  // A level has as many nodes as the number of its first one.
  for (std::size_t level = kRoot; level <= leafCount; level *= 2) {
    parallelFor(level, [&](std::size_t i) { BoundAndSplit(level + i); });
  }
}

void SphereTree::BoundAndSplit(std::size_t node) {
  auto& [sphere, first, last] = nodes_[node];
  Eigen::Vector3d low = points_[first];
  Eigen::Vector3d high = low;
  for (std::size_t i = first; i < last; ++i) {
    low = low.cwiseMin(points_[i]);
    high = high.cwiseMax(points_[i]);
  }
  // Measured from the centre as it was rounded, so that the sphere truly holds the box.
  sphere.center = (low + high) / 2;
  sphere.radius = (high - sphere.center).cwiseMax(sphere.center - low).norm();
  if (IsLeaf(node)) return;

  Eigen::Index axis = 0;
  (high - low).maxCoeff(&axis);
  const std::size_t middle = (first + last) / 2;
  std::nth_element(points_.data() + first, points_.data() + middle, points_.data() + last,
                   [axis](const auto& a, const auto& b) { return a[axis] < b[axis]; });
  nodes_[2 * node].first = first;
  nodes_[2 * node].last = middle;
  nodes_[2 * node + 1].first = middle;
  nodes_[2 * node + 1].last = last;
}

}  // namespace quiltmere::core
