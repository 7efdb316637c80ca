#include "master/tiling/WeightedPoints.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/Parallel.h"
#include "master/reconstruction/Boxes.h"

namespace quiltmere::master {
namespace {

constexpr double kPointsPerColumn = 32;
/// The points are sorted into columns in this many parts at once.
constexpr std::size_t kSortParts = 16;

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
  // For each part of the points, how many of them each column takes, and then where in the
  // column they go.
  std::vector<std::vector<std::uint32_t>> places(kSortParts);
  const auto pointsOfPart = [&](std::size_t part) {
    return std::pair(points_.size() * part / kSortParts, points_.size() * (part + 1) / kSortParts);
  };
  parallelFor(kSortParts, [&](std::size_t part) {
    places[part].assign(columns_.size() + 1, 0);
    const auto [first, last] = pointsOfPart(part);
    for (std::size_t point = first; point < last; ++point) {
      if (boxContainsPoint(reach_, points_[point])) {
        const Eigen::Array2i column = FindColumn(points_[point]);
        columnOfPoint[point] = column.y() * columnsPerSide_ + column.x();
      }
      ++places[part][columnOfPoint[point]];
    }
  });

  // A column lists its points from the last to the first, which fixes how its sums round: the
  // later parts come first, and each fills its place from the end.
  starts_.resize(columns_.size() + 1);
  std::uint32_t end = 0;
  for (std::size_t column = 0; column < starts_.size(); ++column) {
    starts_[column] = end;
    for (std::size_t part = kSortParts; part-- > 0;) {
      end += places[part][column];
      places[part][column] = end;
    }
  }
  members_.resize(points_.size());
  parallelFor(kSortParts, [&](std::size_t part) {
    const auto [first, last] = pointsOfPart(part);
    for (std::size_t point = first; point < last; ++point) {
      members_[--places[part][columnOfPoint[point]]] = static_cast<std::uint32_t>(point);
    }
  });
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
