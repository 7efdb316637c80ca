#include "master/report/CoverageGrid.h"

#include <limits>
#include <numeric>
#include <utility>

#include "core/camera/Calibration.h"
#include "core/camera/TrackPoint.h"
#include "core/geodesy/SRSTransformation.h"
#include "foundation/Parallel.h"
#include "foundation/Statistics.h"
#include "foundation/text/Log.h"
#include "master/report/HeightHoles.h"
#include "master/tiling/TrackBoundingBox.h"

namespace quiltmere::master {
namespace {

using Eigen::Vector3d;
using quiltmereSDK::BoundingBox3D;

constexpr double kLongestSide = 1024;
constexpr double kHeightQuantile = 0.6;
constexpr std::size_t kFewestPhotosOfGround = 3;
constexpr std::size_t kFewestHeights = 2;

/// Gives `visit(first, positions)` the tracks' positions, levelled, in the order of the tracks and
/// a chunk at a time, `first` being the index of the chunk's first track. Each chunk is levelled on
/// all threads as the whole list would be, and the positions never stand in memory all at once.
template <class Visit>
void forEachLevelledChunk(const ReportTracks& tracks, const core::SRSTransformation* levelFromBlock,
                          const Visit& visit) {
  constexpr std::size_t kChunk = 32 * core::kTrackGrain;
  std::vector<Vector3d> chunk;
  chunk.reserve(std::min(kChunk, tracks.tracks.size()));
  for (std::size_t first = 0; first < tracks.tracks.size(); first += kChunk) {
    const std::size_t last = std::min(tracks.tracks.size(), first + kChunk);
    chunk.clear();
    for (std::size_t i = first; i < last; ++i) chunk.push_back(tracks.tracks[i]->position);
    if (levelFromBlock) chunk = transformInParallel(std::move(chunk), *levelFromBlock);
    visit(first, std::as_const(chunk));
  }
}

/// A point counts in its own cell and in the three to the right and below. It is filed once, one
/// row and column further on, so that each cell finds its points in the four bins from its own.
/// The positions are levelled once to count the points of each bin and again to file them, which
/// takes less memory than keeping them.
void estimateHeights(GroundGrid& grid, const core::Calibration& calibration,
                     const ReportTracks& tracks, const core::SRSTransformation* levelFromBlock) {
  const int columns = grid.heights.width();
  const int rows = grid.heights.height();
  const IntegerIndex views = calibration.IndexViews();
  const auto photosOf = [&](const core::CalibrationPoint& track) {
    if (tracks.countsUnknownPhotos) return track.measurements.size();
    return static_cast<std::size_t>(
        std::count_if(track.measurements.begin(), track.measurements.end(),
                      [&](const core::Measurement& seen) { return views.Find(seen.viewId); }));
  };
  constexpr std::uint32_t kNoBin = std::numeric_limits<std::uint32_t>::max();
  const auto binOf = [&](const Vector3d& position, const core::CalibrationPoint& track) {
    if (!position.allFinite() || photosOf(track) < kFewestPhotosOfGround) return kNoBin;
    const Eigen::Vector2d inCells = (position.head<2>() - grid.minimum) * grid.cellsPerUnit;
    const int column = static_cast<int>(inCells.x());
    const int row = static_cast<int>(rows - 1 - inCells.y());
    if (column >= columns) return kNoBin;
    return static_cast<std::uint32_t>((row + 1) * (columns + 1) + (column + 1));
  };
  // Calls `file(bin, height)` for each point of the tracks that lies in a bin, in their order.
  std::vector<std::uint32_t> binsOfChunk;
  const auto fileEachPoint = [&](const auto& file) {
    forEachLevelledChunk(tracks, levelFromBlock, [&](std::size_t first, const auto& positions) {
      binsOfChunk.resize(positions.size());
      parallelFor(
          positions.size(),
          [&](std::size_t i) { binsOfChunk[i] = binOf(positions[i], *tracks.tracks[first + i]); },
          core::kTrackGrain);
      for (std::size_t i = 0; i < positions.size(); ++i) {
        if (binsOfChunk[i] != kNoBin) file(binsOfChunk[i], positions[i].z());
      }
    });
  };

  // The bins lie in one list, bin after bin, each with its heights in the order of the points. A
  // bin's start serves as the place of its next height, and so ends up as its end.
  std::vector<std::size_t> starts(static_cast<std::size_t>(columns + 1) * (rows + 1) + 1);
  fileEachPoint([&](std::uint32_t bin, double) { ++starts[bin + 1]; });
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  std::vector<double> binned(starts.back());
  fileEachPoint([&](std::uint32_t bin, double height) { binned[starts[bin]++] = height; });
  binsOfChunk = {};
  const auto bin = [&](int column, int row) {
    const std::size_t index = static_cast<std::size_t>(row) * (columns + 1) + column;
    const std::size_t first = index == 0 ? 0 : starts[index - 1];
    return std::make_pair(binned.begin() + static_cast<std::ptrdiff_t>(first),
                          binned.begin() + static_cast<std::ptrdiff_t>(starts[index]));
  };

  parallelFor(rows, [&](std::size_t row) {
    std::vector<double> near;
    for (int column = 0; column < columns; ++column) {
      near.clear();
      for (int corner = 0; corner < 4; ++corner) {
        const auto [first, last] = bin(column + corner % 2, static_cast<int>(row) + corner / 2);
        near.insert(near.end(), first, last);
      }
      grid.heights(column, row) = near.size() < kFewestHeights
                                      ? std::nan("")
                                      : quantile(near.begin(), near.end(), kHeightQuantile);
    }
  });
}

/// The grid with the heights that the tie points give.
std::optional<GroundGrid> measureHeights(const core::Calibration& calibration,
                                         const ReportTracks& tracks,
                                         const core::SRSTransformation* levelFromBlock) {
  const BoundingBox3D scene = boxOfFinitePoints(
      tracks.tracks.size(), [&](std::size_t i) { return tracks.tracks[i]->position; },
      levelFromBlock);
  const Eigen::Array2d extent = (scene.max - scene.min).head<2>();
  const double cellsPerUnit = kLongestSide / extent.maxCoeff();
  if (extent.minCoeff() <= 0 || !std::isnormal(cellsPerUnit)) return std::nullopt;

  const Eigen::Array2i size = (extent * cellsPerUnit).ceil().max(1).min(kLongestSide).cast<int>();
  GroundGrid grid{scene.min.head<2>(), cellsPerUnit, {size.x(), size.y()}};
  estimateHeights(grid, calibration, tracks, levelFromBlock);
  return grid;
}

/// Cells from `first` up to but not including `last`, as (column, row).
struct CellRange {
  Eigen::Array2i first;
  Eigen::Array2i last;
};

/// The cells under the view's frustum, with one to spare on each side against rounding.
CellRange cellsUnder(const CoverageView& view, const GroundGrid& grid) {
  const Eigen::Array2d size(grid.heights.width(), grid.heights.height());
  const BoundingBox3D pixelsAndDepths({0, 0, view.nearDepth},
                                      {view.size.x(), view.size.y(), view.farDepth});
  quiltmereSDK::BoundingBoxImpl<Eigen::Vector2d> cells;
  for (const Vector3d& corner : pixelsAndDepths.GetCorners()) {
    const Vector3d point = view.projection.BackProject(corner.head<2>(), corner.z());
    const Eigen::Vector2d inCells = (point.head<2>() - grid.minimum) * grid.cellsPerUnit;
    if (!inCells.allFinite()) return {{0, 0}, size.cast<int>()};
    cells.Extend(Eigen::Vector2d(inCells.x(), size.y() - 1 - inCells.y()));
  }
  const auto inside = [&](const Eigen::Array2d& cell) -> Eigen::Array2i {
    return cell.max(0).min(size).cast<int>();
  };
  return {inside(cells.min.array() - 1), inside(cells.max.array() + 2)};
}

}  // namespace

std::optional<GroundGrid> makeGroundGrid(const core::Calibration& calibration,
                                         const core::SRSTransformation* levelFromBlock) {
  return makeGroundGrid(calibration, ReportTracks::Of(calibration), levelFromBlock);
}

std::optional<GroundGrid> makeGroundGrid(const core::Calibration& calibration,
                                         const ReportTracks& tracks,
                                         const core::SRSTransformation* levelFromBlock) {
  auto grid = measureHeights(calibration, tracks, levelFromBlock);
  if (!grid) return std::nullopt;
  logDebug("Compute DLU");
  FillHeightHoles(grid->heights);
  logDebug("Compute DLU End");
  return grid;
}

std::vector<CoverageView> makeCoverageViews(const core::Calibration& calibration,
                                            const core::SRSTransformation* levelFromBlock) {
  std::vector<CoverageView> views;
  for (const core::View& view : calibration.views) {
    const core::IntrinsicBase* model = calibration.FindIntrinsic(view);
    if (view.farDepth == 0 || !view.HasValidPose() || !model) continue;
    core::Pose pose = view.pose->pose;
    if (levelFromBlock) {
      const auto axes =
          levelFromBlock->GetRotation(pose.origin).value_or(Eigen::Matrix3d::Identity());
      pose = {pose.rotation * axes.transpose(), levelFromBlock->Transform(pose.origin)};
    }
    views.push_back({{model->GetCalibrationMatrix(), pose},
                     Eigen::Array2d(model->GetWidth(), model->GetHeight()),
                     view.nearDepth,
                     view.farDepth});
  }
  return views;
}

Raster<std::int32_t> countCoverage(const GroundGrid& grid, const std::vector<CoverageView>& views) {
  std::vector<CellRange> ranges;
  ranges.reserve(views.size());
  for (const CoverageView& view : views) ranges.push_back(cellsUnder(view, grid));

  Raster<std::int32_t> counts(grid.heights.width(), grid.heights.height());
  parallelFor(counts.height(), [&](std::size_t index) {
    const int row = static_cast<int>(index);
    for (std::size_t i = 0; i < views.size(); ++i) {
      if (row < ranges[i].first.y() || row >= ranges[i].last.y()) continue;
      for (int column = ranges[i].first.x(); column < ranges[i].last.x(); ++column) {
        counts(column, row) += views[i].Sees(grid.GroundPoint(column, row));
      }
    }
  });
  return counts;
}

}  // namespace quiltmere::master
