#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

namespace quiltmere::master {

using quiltmereSDK::BoundingBox3D;

/// Square columns over the whole height, or cubes. The value is the number of divided axes.
enum class GridShape { Planar = 2, Cubic = 3 };

struct TileCell {
  /// Counted from the grid's origin; z is 0 in a planar grid.
  Eigen::Vector3i index = Eigen::Vector3i::Zero();
  /// The part of the region in the cell, and that part widened by the overlap.
  BoundingBox3D tileBox;
  BoundingBox3D overlapBox;
  /// Of scanned points; the grid leaves it 0.
  std::uint64_t pointCount = 0;
};

/// The step that cuts a region into about 100,000 cells. 0 for one that is flat on a divided axis.
double smallestGridStep(GridShape shape, const BoundingBox3D& region);

/// An origin, in round numbers, that has the cells stick out about equally on both sides.
Eigen::Vector3d automaticGridOrigin(GridShape shape, const BoundingBox3D& region, double step,
                                    const Eigen::Vector3d& resolution);

/// The cells of a regular grid that a region reaches. Their tile boxes partition the region.
class TileGrid {
 public:
  /// There are no cells when the region is not valid, the step is not a positive number, or the
  /// cells would be too many to hold or too far from the origin to number.
  TileGrid(GridShape shape, const BoundingBox3D& region, double step, const Eigen::Vector3d& origin,
           double overlapRatio);

  const Eigen::Vector3d& GetOrigin() const { return origin_; }
  /// The region with its share of the overlap, which holds the overlap box of every cell.
  BoundingBox3D GetReach() const { return {region_.min - margin_, region_.max + margin_}; }

  /// With x changing fastest, then y.
  std::vector<TileCell> ListCells() const;
  /// The place of a cell in that list.
  std::size_t GetPosition(const Eigen::Vector3i& index) const;
  /// For each cell of that list, whether a point lies in its overlap box. A box holds its lower
  /// faces, and its upper ones only where they end the reach: so a point on the face between two
  /// cells without overlap belongs to one of them, and a point beyond the region to none whose
  /// box does not reach it.
  std::vector<bool> FindOccupiedCells(const std::vector<Eigen::Vector3d>& points) const;

  /// As "Tile_0003_-001", with a third number for a cube.
  std::wstring GetTileName(const Eigen::Vector3i& index) const;

 private:
  /// Cell indices from `first` up to but excluding `last`. They are whole numbers of any size.
  struct IndexRange {
    Eigen::Array3d first = Eigen::Array3d::Zero();
    Eigen::Array3d last = Eigen::Array3d::Zero();
  };

  IndexRange FindRange(const Eigen::Vector3d& lower, const Eigen::Vector3d& upper) const;
  /// The cells whose overlap box may hold the point, and a few more where rounding may decide.
  IndexRange FindCandidates(const Eigen::Vector3d& point) const;
  template <class Visit>
  void ForEachIndex(const IndexRange& range, const Visit& visit) const;
  TileCell MakeCell(const Eigen::Vector3i& index) const;

  GridShape shape_;
  BoundingBox3D region_;
  double step_;
  Eigen::Vector3d origin_;
  /// By how much a tile is widened on each side.
  Eigen::Vector3d margin_;
  IndexRange cells_;
};

}  // namespace quiltmere::master
