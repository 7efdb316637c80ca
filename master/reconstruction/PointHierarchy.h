#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "master/reconstruction/Boxes.h"

namespace quiltmere::master {

/// Points in nested boxes, to find one in a region without trying them all. An undivided
/// reconstruction is a single tile, with millions of points of which each view sees a few.
class PointHierarchy {
 public:
  /// Points that are not finite are left out.
  explicit PointHierarchy(std::vector<Eigen::Vector3d> points);

  /// Whether `accepts` is true for a point. It is not asked about those in a box for which
  /// `mayHold` is false. Boxes are a little wider than their points, to outweigh rounding.
  template <class BoxTest, class PointTest>
  bool Any(const BoxTest& mayHold, const PointTest& accepts) const {
    for (std::size_t index = 0; index < nodes_.size();) {
      const Node& node = nodes_[index];
      if (!mayHold(node.box)) {
        index = node.next;
      } else if (++index == node.next &&
                 std::any_of(points_.begin() + node.first, points_.begin() + node.last, accepts)) {
        return true;
      }
    }
    return false;
  }

 private:
  struct Node {
    BoundingBox3D box;
    /// The range of its points.
    std::size_t first, last;
    /// Its descendants follow it, up to this node.
    std::size_t next;
  };

  void AddNode(std::size_t first, std::size_t last);

  std::vector<Eigen::Vector3d> points_;
  std::vector<Node> nodes_;
};

}  // namespace quiltmere::master
