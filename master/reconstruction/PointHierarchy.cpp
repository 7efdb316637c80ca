/*
 * Builds the boxes by halving the points along the longest side until a range is small enough, and
 * stores the nodes parent first in one flat list. Points are reordered in place, so a node needs
 * just an index range.
 */
#include "master/reconstruction/PointHierarchy.h"

namespace quiltmere::master {
namespace {

constexpr std::size_t kLeafSize = 128;
/// As a share of the largest coordinate.
constexpr double kPadding = 1e-9;

BoundingBox3D padded(const BoundingBox3D& box) {
  // A largest coordinate of 5000 gives a margin of 5e-6; below 1 the margin stays 1e-9.
  const double largest = box.min.cwiseAbs().cwiseMax(box.max.cwiseAbs()).maxCoeff();
  const Eigen::Vector3d margin = Eigen::Vector3d::Constant(kPadding * std::max(largest, 1.0));
  return {box.min - margin, box.max + margin};
}

}  // namespace

PointHierarchy::PointHierarchy(std::vector<Eigen::Vector3d> points) : points_(std::move(points)) {
  const auto isUnusable = [](const Eigen::Vector3d& point) { return !point.allFinite(); };
  // A NaN would break the ordering that `nth_element` relies on.
  points_.erase(std::remove_if(points_.begin(), points_.end(), isUnusable), points_.end());
  if (!points_.empty()) AddNode(0, points_.size());
}

void PointHierarchy::AddNode(std::size_t first, std::size_t last) {
  const auto begin = points_.begin();
  const BoundingBox3D box = boundingBoxOfPoints(begin + first, begin + last);
  const std::size_t index = nodes_.size();
  nodes_.push_back({padded(box), first, last, 0});
  if (last - first > kLeafSize) {
    Eigen::Index axis = 0;
    (box.max - box.min).maxCoeff(&axis);
    // Halving by count ends even when all points coincide: 300 points become two nodes of 150,
    // then four leaves of 75.
    const std::size_t middle = (first + last) / 2;
    std::nth_element(begin + first, begin + middle, begin + last,
                     [axis](const auto& a, const auto& b) { return a[axis] < b[axis]; });
    AddNode(first, middle);
    AddNode(middle, last);
  }
  // Set by index, since the recursion may have moved the nodes. A leaf gets its own index plus
  // one, which is how `Any` recognises it.
  nodes_[index].next = nodes_.size();
}

}  // namespace quiltmere::master
