/*
 * Estimates in gigabytes what the most demanding tile of a division needs, and searches for a
 * large grid step whose need stays within a budget. The weights of the tracks come from a cache
 * and are gathered in a WeightedPoints, which estimateLargest sums over the overlap box of each
 * cell. Existing tiles are estimated from their own boxes, whereas the search lays out a trial
 * grid for each step it tries.
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/Parallel.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/AeroTriangulation.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/tiling/DivideTiling.h"
#include "master/tiling/TrackMemory.h"
#include "master/tiling/WeightedPoints.h"

namespace quiltmere::master {
namespace {

// In gigabytes.
constexpr double kBaseNeed = 4;
constexpr double kSmallestMargin = 1;
constexpr double kLargestMargin = 9.5;
// A smaller budget is raised to this, which stays above the 5 that a cell without tracks or
// scanned points needs with its margin.
constexpr double kSmallestBudget = 8;

constexpr double kMarginShare = 0.12;
constexpr double kScannedPointsPerGigabyte = 1e6;
constexpr int kUltraPixelStep = 4;
constexpr int kUsualPixelStep = 8;

/// The size of a tile that holds the whole region, in lengths of the region's longest side.
constexpr double kUndividedSize = 1.2;
/// In the same unit, the smallest size that is tried on a flat region.
constexpr double kSmallestFlatSize = 1.0 / 300;

// A need of 4 gets the smallest margin and becomes 5, 50 gets its 12 percent and becomes 56, and
// 100 gets the largest margin and becomes 109.5.
double withMargin(double need) {
  return need + std::clamp(kMarginShare * need, kSmallestMargin, kLargestMargin);
}

/// Of the cell that needs most; 0 without cells.
double estimateLargest(const std::vector<TileCell>& cells, const WeightedPoints& tracks) {
  if (cells.empty()) return 0;
  std::vector<double> needs(cells.size());
  parallelFor(cells.size(), [&](std::size_t index) {
    // The larger of the two needs counts, not their sum: 20 million scanned points beside a track
    // need of 10 give 20.
    needs[index] = std::max(kBaseNeed + tracks.SumInBox(cells[index].overlapBox),
                            cells[index].pointCount / kScannedPointsPerGigabyte);
  });
  return withMargin(*std::max_element(needs.begin(), needs.end()));
}

/// Halves the size until it fits, doubles it while it does, and then tries the fifths in between.
template <class Exceeds>
double searchSize(double start, double smallest, double undivided, const Exceeds& exceeds) {
  // With start 10, smallest 1, undivided 100 and a limit of 27, the size doubles to 20, stops
  // because 40 exceeds, passes 24, fails at 28 and ends at 24.
  double size = std::max(smallest, start);
  while (exceeds(size)) {
    // The smallest size is returned even though it exceeds, and this is also what ends the
    // halving.
    if (size == smallest) return size;
    size = std::max(smallest, size / 2);
  }
  while (size <= undivided && !exceeds(size * 2)) size *= 2;
  // Doubling needs this bound, since where nothing ever exceeds the loop would not end.
  if (size > undivided) return size;

  double best = size;
  for (const double factor : {1.2, 1.4, 1.6, 1.8}) {
    if (exceeds(size * factor)) break;
    best = size * factor;
  }
  return best;
}

}  // namespace

const std::vector<float>& DivideTiling::GetTrackMemory() {
  const bool isUltra = reconstruction_.GetReconstructionOptions()->geometryPrecisionMode ==
                       GeometryPrecisionMode::Ultra;
  const int pixelStep = isUltra ? kUltraPixelStep : kUsualPixelStep;
  // The weights are computed on the first call and again when the precision mode asks for another
  // pixel step.
  if (trackMemoryStep_ != pixelStep) {
    trackMemory_ = ComputeTrackMemory(data_.cameraViews, data_.tracks, pixelStep);
    trackMemoryStep_ = pixelStep;
  }
  return trackMemory_;
}

double DivideTiling::EstimateTileMemory(TileList& tiles) {
  if (tiles.IsEmpty()) return 0;
  std::vector<TileCell> cells(tiles.size());
  // Each pass touches only its own tile and cell, so no lock is needed. Without a helper the tiles
  // keep the point counts they have.
  parallelFor(tiles.size(), [&](std::size_t index) {
    Tile& tile = *tiles[index];
    if (pointCloudHelper_) tile.pointCount = CountScannedPoints(tile.overlapBox);
    cells[index].overlapBox = tile.overlapBox;
    cells[index].pointCount = tile.pointCount;
  });
  BoundingBox3D reach;
  for (const TileCell& cell : cells) reach.Extend(cell.overlapBox);
  return estimateLargest(cells, {GetTracksInOutputFrame(), GetTrackMemory(), reach});
}

double DivideTiling::EstimateUndividedMemory() {
  const std::vector<float>& weights = GetTrackMemory();
  const PointClouds* clouds = Block().GetPointClouds();
  // The sum starts from a double, so the float weights are added up in double precision.
  return std::max(withMargin(std::accumulate(weights.begin(), weights.end(), kBaseNeed)),
                  clouds ? clouds->GetNumPoints() / kScannedPointsPerGigabyte : 0);
}

bool DivideTiling::ExceedsMemory(double step, const WeightedPoints& tracks, double budget) const {
  const TilingMode mode = reconstruction_.GetTiling().mode;
  if (mode != TilingMode::PlanarGrid && mode != TilingMode::CubicGrid) return false;
  // Empty cells need not be told from the others: they fit every budget.
  return budget < estimateLargest(ListAllowedCells(MakeGrid(step)), tracks);
}

double DivideTiling::FindTileSizeForMemory(double maximumMemory) {
  const double longestSide = roi_.GetMaxLength();
  if (!roi_.IsValid() || longestSide == 0 || !std::isfinite(longestSide)) return 0;
  const double budget = std::max(kSmallestBudget, maximumMemory);
  const double undivided = kUndividedSize * longestSide;
  if (EstimateUndividedMemory() < budget) return undivided;

  double smallest = smallestGridStep(GetGridShape(), roi_);
  // The halving needs a floor above 0. A flat region 600 long gets 2.
  if (smallest == 0) smallest = kSmallestFlatSize * longestSide;
  // Gathered once for all trial steps. The margin of a tile grows with the step up to the extent
  // of the region, so the reach of the undivided grid is the widest that the search needs.
  const WeightedPoints tracks(GetTracksInOutputFrame(), GetTrackMemory(),
                              MakeGrid(undivided).GetReach());
  return searchSize(GetMeanSuitableTileSize(), smallest, undivided,
                    [&](double step) { return ExceedsMemory(step, tracks, budget); });
}

}  // namespace quiltmere::master
