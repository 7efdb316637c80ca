#pragma once

#include <cstdint>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

namespace quiltmere::master {

/// Sums the weights of the points in a box. The points are sorted into upright columns, which is
/// far quicker to set up than a tree and suits points that lie on the ground. Any number of threads
/// may ask at the same time.
class WeightedPoints {
 public:
  /// Points outside `reach` are left out, so that strays cannot stretch the columns. The two lists
  /// must outlive this object unchanged.
  WeightedPoints(const std::vector<Eigen::Vector3d>& points, const std::vector<float>& weights,
                 const quiltmereSDK::BoundingBox3D& reach);

  /// Points on the faces of the box count.
  double SumInBox(const quiltmereSDK::BoundingBox3D& box) const;

 private:
  struct Column {
    quiltmereSDK::BoundingBox3D box;
    double weight = 0;
  };

  /// Of the column at or nearest to the point.
  Eigen::Array2i FindColumn(const Eigen::Vector3d& point) const;
  void SortIntoColumns();
  double SumInColumn(std::size_t column, const quiltmereSDK::BoundingBox3D& box) const;

  const std::vector<Eigen::Vector3d>& points_;
  const std::vector<float>& weights_;
  quiltmereSDK::BoundingBox3D reach_;
  int columnsPerSide_;
  Eigen::Array2d columnsPerUnit_;
  /// Row by row.
  std::vector<Column> columns_;
  /// The indices of the points column by column, and where those of each column begin.
  std::vector<std::uint32_t> members_;
  std::vector<std::uint32_t> starts_;
};

}  // namespace quiltmere::master
