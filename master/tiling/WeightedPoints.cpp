#include "master/tiling/WeightedPoints.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/camera/TrackPoint.h"
#include "foundation/Parallel.h"
#include "master/reconstruction/Boxes.h"

namespace quiltmere::master {
namespace {

constexpr double kPointsPerColumn = 32;

}  // namespace

WeightedPoints::WeightedPoints(const std::vector<Eigen::Vector3d>& points,
                               const std::vector<float>& weights, const BoundingBox3D& reach)
    : points_(points),
      weights_(weights),
      reach_(reach),
      columnsPerSide_(1 + static_cast<int>(std::sqrt(points.size() / kPointsPerColumn))),
      columnsPerUnit_(columnsPerSide_ / (reach.max - reach.min).head<2>().array()),
      columns_(static_cast<std::size_t>(columnsPerSide_) * columnsPerSide_) {
  SortIntoColumns();
  const auto summarise = [&](std::size_t column) {
    for (std::size_t member = starts_[column]; member < starts_[column + 1]; ++member) {
      columns_[column].box.Extend(points_[members_[member]]);
      columns_[column].weight += weights_[members_[member]];
    }
  };
  parallelFor(columns_.size(), summarise, columnsPerSide_);
}

Eigen::Array2i WeightedPoints::FindColumn(const Eigen::Vector3d& point) const {
  const Eigen::Array2d place = (point - reach_.min).head<2>().array() * columnsPerUnit_;
  // A flat reach gives NaN, which fails the comparison.
  return (place > 0).select(place.min(columnsPerSide_ - 1), 0).cast<int>();
}

void WeightedPoints::SortIntoColumns() {
  // Points out of reach go to a further column, which is never searched.
  const auto outside = static_cast<std::uint32_t>(columns_.size());
  std::vector<std::uint32_t> columnOfPoint(points_.size(), outside);
  const auto place = [&](std::size_t point) {
    if (!boxContainsPoint(reach_, points_[point])) return;
    const Eigen::Array2i column = FindColumn(points_[point]);
    columnOfPoint[point] = column.y() * columnsPerSide_ + column.x();
  };
  parallelFor(points_.size(), place, core::kTrackGrain);

  starts_.assign(columns_.size() + 1, 0);
  for (const std::uint32_t column : columnOfPoint) ++starts_[column];
  std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
  members_.resize(points_.size());
  for (std::uint32_t point = 0; point < points_.size(); ++point) {
    members_[--starts_[columnOfPoint[point]]] = point;
  }
}

double WeightedPoints::SumInColumn(std::size_t column, const BoundingBox3D& box) const {
  const Column& summary = columns_[column];
  if (!boxesTouch(summary.box, box)) return 0;
  if (boxContainsPoint(box, summary.box.min) && boxContainsPoint(box, summary.box.max))
    return summary.weight;
  double sum = 0;
  for (std::size_t member = starts_[column]; member < starts_[column + 1]; ++member) {
    if (boxContainsPoint(box, points_[members_[member]])) sum += weights_[members_[member]];
  }
  return sum;
}

double WeightedPoints::SumInBox(const BoundingBox3D& box) const {
  const Eigen::Array2i first = FindColumn(box.min);
  const Eigen::Array2i last = FindColumn(box.max);
  double sum = 0;
  for (int y = first.y(); y <= last.y(); ++y) {
    for (int x = first.x(); x <= last.x(); ++x) sum += SumInColumn(y * columnsPerSide_ + x, box);
  }
  return sum;
}

}  // namespace quiltmere::master
