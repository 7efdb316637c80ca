#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <nanoflann.hpp>

namespace quiltmere::core {

/// A k-d tree over points that must outlive it unchanged. Any number of threads may search it.
/// Private to this layer, since it includes nanoflann.
class PointIndex {
 public:
  explicit PointIndex(const std::vector<Eigen::Vector3d>& points)
      : source_{points}, tree_(3, source_, {kLeafSize}) {}

  /// Offers `results`, a nanoflann result set, the points whose squared distance from `centre` is
  /// strictly below its `worstDist()`.
  template <class Results>
  void Search(const Eigen::Vector3d& centre, Results& results) const {
    tree_.findNeighbors(results, centre.data(), {});
  }

  /// The indices of all points, ordered so that neighbours in the list are close in space.
  const std::vector<std::size_t>& GetSpatialOrder() const { return tree_.vAcc; }

 private:
  static constexpr std::size_t kLeafSize = 10;

  struct Source {
    std::size_t kdtree_get_point_count() const { return points.size(); }
    double kdtree_get_pt(std::size_t index, std::size_t axis) const { return points[index][axis]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
      return false;
    }

    const std::vector<Eigen::Vector3d>& points;
  };
  using Metric = nanoflann::L2_Simple_Adaptor<double, Source, double, std::size_t>;

  Source source_;
  nanoflann::KDTreeSingleIndexAdaptor<Metric, Source, 3, std::size_t> tree_;
};

}  // namespace quiltmere::core
