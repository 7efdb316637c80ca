/*
 * Cuts the region into tiles and appends them to a list. Divide follows the tiling mode: either
 * one tile covers the whole region, or a grid is made, its cells are limited by the polygons and
 * counted, and those that remain become tiles. The region and restrictions must be set beforehand,
 * and the grid's size and origin go back into the reconstruction's tiling record.
 */
#include <algorithm>

#include "core/pointcloud/PointCloudHelper.h"
#include "foundation/Containers.h"
#include "foundation/Parallel.h"
#include "master/reconstruction/Boxes.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/tiling/DivideTiling.h"
#include "master/tiling/TileGrid.h"
#include "master/tiling/TileRegions.h"

namespace quiltmere::master {

bool DivideTiling::Divide(TileList& tiles, EmptyTiles emptyTiles) {
  switch (reconstruction_.GetTiling().mode) {
    case TilingMode::NoTiling:
      return DivideAsNone(tiles);
    case TilingMode::PlanarGrid:
    case TilingMode::CubicGrid:
      return DivideAsGrid(tiles, emptyTiles);
  }
  return false;
}

bool DivideTiling::DivideAsNone(TileList& tiles) {
  logDebug("dividing as none");
  // Half of the overlap goes on each side: a region 200 wide with a ratio of 0.1 gets 10 at either
  // end, 220 in all.
  const Eigen::Vector3d margin =
      (roi_.max - roi_.min) * reconstruction_.GetTiling().overlapRatio / 2;
  TileCell whole;
  whole.tileBox = roi_;
  whole.overlapBox = {roi_.min - margin, roi_.max + margin};
  whole.pointCount = CountScannedPoints(whole.overlapBox);

  const auto& points = GetTracksInOutputFrame();
  const auto isInside = [&](const auto& point) {
    return boxContainsPoint(whole.overlapBox, point);
  };
  // Tracks are searched only when no scanned point was found, and points in the margin are enough
  // to keep the tile.
  if (whole.pointCount == 0 && std::none_of(points.begin(), points.end(), isInside)) {
    return failWithWarning("there is no points in bbox");
  }
  AddTile(tiles, L"Tile", whole);
  return true;
}

bool DivideTiling::DivideAsGrid(TileList& tiles, EmptyTiles emptyTiles) {
  // Leaves before the tiling record is changed.
  if (!roi_.IsValid()) return false;
  Tiling& tiling = reconstruction_.GetTiling();
  // The size is only ever raised: where the region allows no less than 10, 4 becomes 10 and 50
  // stays. This must come before MakeGrid, so that the grid and the record agree.
  tiling.tileSize = std::max(tiling.tileSize, smallestGridStep(GetGridShape(), roi_));
  const TileGrid grid = MakeGrid(tiling.tileSize);
  tiling.origin = grid.GetOrigin();

  const bool planar = GetGridShape() == GridShape::Planar;
  if (planar) logDebug("dividing as planar grid");
  if (planar) logDebug("compute tile points");
  const std::vector<bool> hasTracks = grid.FindOccupiedCells(GetTracksInOutputFrame());
  if (planar) logDebug(" clip ");
  for (const TileCell& cell : ListAllowedCells(grid)) {
    // Looked up by the cell's position in the full grid, because the list of allowed cells has
    // gaps.
    const bool isEmpty = !hasTracks[grid.GetPosition(cell.index)] && cell.pointCount == 0;
    if (isEmpty && emptyTiles == EmptyTiles::Discard) continue;
    AddTile(tiles, grid.GetTileName(cell.index), cell);
  }
  logDebug("dividing as ", planar ? "planar" : "cubic", " grid end,tile count:", tiles.size());
  // Looks at the whole list, so tiles that were in it before the call count too.
  return !tiles.IsEmpty();
}

GridShape DivideTiling::GetGridShape() const {
  // Every mode but CubicGrid counts as planar, NoTiling included.
  return reconstruction_.GetTiling().mode == TilingMode::CubicGrid ? GridShape::Cubic
                                                                   : GridShape::Planar;
}

// The step is a parameter, so a grid of another size can be tried without changing the record. A
// fixed origin is taken from the record, an automatic one is worked out for the given step.
TileGrid DivideTiling::MakeGrid(double step) const {
  const Tiling& tiling = reconstruction_.GetTiling();
  const Eigen::Vector3d origin = tiling.oriMode == OriginMode::Automatic
                                     ? automaticGridOrigin(GetGridShape(), roi_, step, resolution_)
                                     : tiling.origin;
  return {GetGridShape(), roi_, step, origin, tiling.overlapRatio};
}

std::vector<TileCell> DivideTiling::ListAllowedCells(const TileGrid& grid) const {
  std::vector<quiltmereSDK::Polygon2D> polygons;
  // A planar grid always passes on the outline of the photos, a cubic one only when there are
  // restrictions as well.
  if (GetGridShape() == GridShape::Planar || !restrictions_.empty()) {
    polygons.push_back(fitPhotosPolygon_);
  }
  for (const auto& restriction : restrictions_) polygons.push_back(restriction->polygon);
  const TileRegions regions(polygons, grid.GetReach().min.z(), grid.GetReach().max.z());

  std::vector<TileCell> cells = grid.ListCells();
  // The overlap box decides, so a cell stays when only its margin touches a region. Dropping cells
  // first saves counting their points.
  eraseIf(cells, [&](const TileCell& cell) { return !regions.Intersects(cell.overlapBox); });
  if (pointCloudHelper_) {
    // Each thread writes only to its own cell, but all of them use the helper at once, so its
    // counting must allow that.
    parallelFor(cells.size(), [&](std::size_t index) {
      cells[index].pointCount = CountScannedPoints(cells[index].overlapBox);
    });
  }
  return cells;
}

std::uint64_t DivideTiling::CountScannedPoints(const BoundingBox3D& box) const {
  return pointCloudHelper_ ? pointCloudHelper_->CountPointsInBox(box) : 0;
}

void DivideTiling::AddTile(TileList& tiles, const std::wstring& name, const TileCell& cell) const {
  const RefPtr<Tile> tile = Tile::Create(&reconstruction_);
  tile->SetName(name);
  tile->SetTileBox(cell.tileBox);
  tile->SetOverlapBox(cell.overlapBox);
  // Copied and not counted here, so callers must fill in the cell's count first.
  tile->pointCount = cell.pointCount;
  tiles.Add(tile.get());
}

}  // namespace quiltmere::master
