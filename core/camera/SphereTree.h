#pragma once

#include <cstddef>
#include <vector>

#include <Eigen/Core>

namespace quiltmere::core {

/// Points in a balanced tree of bounding spheres, to find those in a region of any shape.
class SphereTree {
 public:
  struct Sphere {
    Eigen::Vector3d center;
    double radius;
  };

  /// The points must be finite.
  explicit SphereTree(std::vector<Eigen::Vector3d> points);

  /// Calls `visit(point)` for every point, but for those in a sphere for which `canSkip(sphere)`.
  template <class CanSkip, class Visit>
  void ForEachPoint(const CanSkip& canSkip, const Visit& visit) const {
    if (!points_.empty()) Descend(kRoot, canSkip, visit);
  }

 private:
  /// The node n has the children 2n and 2n + 1.
  static constexpr std::size_t kRoot = 1;

  struct Node {
    Sphere sphere;
    std::size_t first;
    std::size_t last;
  };

  bool IsLeaf(std::size_t node) const { return 2 * node >= nodes_.size(); }
  void BoundAndSplit(std::size_t node);

  template <class CanSkip, class Visit>
  void Descend(std::size_t node, const CanSkip& canSkip, const Visit& visit) const {
    if (canSkip(nodes_[node].sphere)) return;
    if (IsLeaf(node)) {
      for (std::size_t i = nodes_[node].first; i < nodes_[node].last; ++i) visit(points_[i]);
    } else {
      Descend(2 * node, canSkip, visit);
      Descend(2 * node + 1, canSkip, visit);
    }
  }

  std::vector<Eigen::Vector3d> points_;
  std::vector<Node> nodes_;
};

}  // namespace quiltmere::core
