#include "master/tiling/TileGrid.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "core/camera/TrackPoint.h"
#include "foundation/Parallel.h"
#include "foundation/text/Text.h"
#include "master/tiling/TrackBoundingBox.h"

namespace quiltmere::master {
namespace {

constexpr double kIntendedCellLimit = 1e5;
/// Only a region that is all but flat, where the smallest step does not bind, gets this far.
constexpr double kHardCellLimit = 1e7;

int axisCount(GridShape shape) { return static_cast<int>(shape); }

/// A box holds its lower faces, and its upper ones only where they lie on the upper faces of the
/// grid's reach.
bool holdsPoint(const BoundingBox3D& box, const Eigen::Vector3d& reachMax,
                const Eigen::Vector3d& point) {
  for (int axis = 0; axis < 3; ++axis) {
    const double upper = box.max[axis];
    const bool belowUpper =
        point[axis] < upper || (point[axis] == upper && upper >= reachMax[axis]);
    if (!(box.min[axis] <= point[axis] && belowUpper)) return false;
  }
  return true;
}

}  // namespace

double smallestGridStep(GridShape shape, const BoundingBox3D& region) {
  if (!region.IsValid()) return 0;
  const double share = (region.max - region.min).head(axisCount(shape)).prod() / kIntendedCellLimit;
  return shape == GridShape::Planar ? std::sqrt(share) : std::cbrt(share);
}

Eigen::Vector3d automaticGridOrigin(GridShape shape, const BoundingBox3D& region, double step,
                                    const Eigen::Vector3d& resolution) {
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  for (int axis = 0; axis < axisCount(shape); ++axis) {
    const double extent = region.max[axis] - region.min[axis];
    const double slack = step > 0 ? std::ceil(extent / step) * step - extent : 0;
    origin[axis] = floorForResolution(region.min[axis] - slack / 2, resolution[axis]);
  }
  return origin;
}

TileGrid::TileGrid(GridShape shape, const BoundingBox3D& region, double step,
                   const Eigen::Vector3d& origin, double overlapRatio)
    : shape_(shape), region_(region), step_(step), origin_(origin) {
  Eigen::Vector3d tileExtent = region.max - region.min;
  for (int axis = 0; axis < axisCount(shape); ++axis) {
    tileExtent[axis] = std::min(tileExtent[axis], step);
  }
  margin_ = overlapRatio * tileExtent / 2;

  if (!region.IsValid() || !(step > 0)) return;
  const IndexRange cells = FindRange(region.min, region.max);
  constexpr double kLargestIndex = std::numeric_limits<int>::max();
  const Eigen::Array3d counts = cells.last - cells.first;
  if ((cells.first.abs() <= kLargestIndex && cells.last.abs() <= kLargestIndex).all() &&
      counts.prod() > 0 && counts.prod() <= kHardCellLimit) {
    cells_ = cells;
  }
}

TileGrid::IndexRange TileGrid::FindRange(const Eigen::Vector3d& lower,
                                         const Eigen::Vector3d& upper) const {
  IndexRange range{Eigen::Array3d::Zero(), Eigen::Array3d::Ones()};
  for (int axis = 0; axis < axisCount(shape_); ++axis) {
    range.first[axis] = std::floor((lower[axis] - origin_[axis]) / step_);
    range.last[axis] = std::ceil((upper[axis] - origin_[axis]) / step_);
  }
  return range;
}

TileGrid::IndexRange TileGrid::FindCandidates(const Eigen::Vector3d& point) const {
  // Far above the rounding of an index of 32 bits, and far below a cell.
  constexpr double kIndexSlack = 1e-5;
  IndexRange range{Eigen::Array3d::Zero(), Eigen::Array3d::Ones()};
  for (int axis = 0; axis < axisCount(shape_); ++axis) {
    const double lowest = (point[axis] - margin_[axis] - origin_[axis]) / step_;
    const double highest = (point[axis] + margin_[axis] - origin_[axis]) / step_;
    // Cell i, widened by the margin, reaches the point where lowest - 1 <= i <= highest.
    range.first[axis] = std::ceil(lowest - kIndexSlack) - 1;
    range.last[axis] = std::floor(highest + kIndexSlack) + 1;
  }
  return range;
}

/// Visits those indices of the range that are cells of the grid.
template <class Visit>
void TileGrid::ForEachIndex(const IndexRange& range, const Visit& visit) const {
  const Eigen::Array3d from = range.first.max(cells_.first);
  const Eigen::Array3d to = range.last.min(cells_.last);
  if (!(from < to).all()) return;
  const Eigen::Array3i first = from.cast<int>();
  const Eigen::Array3i last = to.cast<int>();
  for (int z = first.z(); z < last.z(); ++z) {
    for (int y = first.y(); y < last.y(); ++y) {
      for (int x = first.x(); x < last.x(); ++x) visit(Eigen::Vector3i(x, y, z));
    }
  }
}

TileCell TileGrid::MakeCell(const Eigen::Vector3i& index) const {
  BoundingBox3D box = region_;
  for (int axis = 0; axis < axisCount(shape_); ++axis) {
    // Both faces come from the origin, so that neighbours share theirs to the last bit.
    box.min[axis] = std::max(box.min[axis], origin_[axis] + index[axis] * step_);
    box.max[axis] = std::min(box.max[axis], origin_[axis] + (index[axis] + 1) * step_);
  }
  return {index, box, {box.min - margin_, box.max + margin_}};
}

std::vector<TileCell> TileGrid::ListCells() const {
  std::vector<TileCell> cells;
  ForEachIndex(cells_, [&](const Eigen::Vector3i& index) { cells.push_back(MakeCell(index)); });
  return cells;
}

std::size_t TileGrid::GetPosition(const Eigen::Vector3i& index) const {
  const Eigen::Array3d offset = index.cast<double>().array() - cells_.first;
  const Eigen::Array3d counts = cells_.last - cells_.first;
  return static_cast<std::size_t>(counts.x() * (counts.y() * offset.z() + offset.y()) + offset.x());
}

std::vector<bool> TileGrid::FindOccupiedCells(const std::vector<Eigen::Vector3d>& points) const {
  std::vector<std::atomic<bool>> occupied(
      static_cast<std::size_t>((cells_.last - cells_.first).prod()));
  const Eigen::Vector3d reachMax = GetReach().max;
  const auto mark = [&](std::size_t number) {
    const Eigen::Vector3d& point = points[number];
    if (!point.allFinite()) return;
    ForEachIndex(FindCandidates(point), [&](const Eigen::Vector3i& index) {
      // A cell at the border of the region is clipped by it, and so is its overlap box.
      if (!holdsPoint(MakeCell(index).overlapBox, reachMax, point)) return;
      // Threads that only read a flag do not take its cache line from each other.
      std::atomic<bool>& flag = occupied[GetPosition(index)];
      if (!flag.load(std::memory_order_relaxed)) flag.store(true, std::memory_order_relaxed);
    });
  };
  parallelFor(points.size(), mark, core::kTrackGrain);
  return {occupied.begin(), occupied.end()};
}

std::wstring TileGrid::GetTileName(const Eigen::Vector3i& index) const {
  std::string name = "Tile";
  for (int axis = 0; axis < axisCount(shape_); ++axis) name += formatString("_%04d", index[axis]);
  return {name.begin(), name.end()};
}

}  // namespace quiltmere::master
