/*
 * Cuts the ground plan of the reconstruction's tiles into a grid of square images and lists the
 * submitted tiles that each one shows. The grid lies in the output system but the tiles are
 * indexed in the reconstruction's own, so the outline of each part is carried back there before
 * the lookup. An R-tree gives candidates by rectangle, and the outline itself then decides. A part
 * that meets no submitted tile is left out, while a part that cannot be transformed gives up the
 * whole list.
 */
#include "sdk/production/RasterParts.h"

#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/geometry/geometries/geometries.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include "foundation/text/Log.h"

namespace quiltmere::production {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Rectangle = bg::model::box<Point>;
using Outline = bg::model::ring<Point>;

/// More parts than any survey has: the sampling distance is in the wrong unit.
constexpr double kMostParts = 1e7;
/// By this share of its size a tile is shrunk, so that a part which only touches it leaves it out.
constexpr double kShrinkage = 0.001;

/// The tiles that have been submitted, by their place.
class SubmittedTiles {
 public:
  explicit SubmittedTiles(master::Reconstruction& reconstruction) {
    std::map<std::wstring, const master::RetouchRegion*> retouches;
    // Where two regions share a name, `emplace` keeps the first and ignores the second.
    for (const auto& region : reconstruction.GetRetouchRegions())
      retouches.emplace(region->GetName(), region.get());
    for (const auto& tile : reconstruction.GetTiles()) {
      if (!tile->GetJobId() || !tile->tileBox.IsValid()) continue;
      // A tile from 0 to 100 is indexed as 0.1 to 99.9. Only the index sees the smaller rectangle;
      // the layout info below keeps the full box.
      const Eigen::Vector3d inset = kShrinkage * (tile->tileBox.max - tile->tileBox.min);
      const Eigen::Vector3d low = tile->tileBox.min + inset;
      const Eigen::Vector3d high = tile->tileBox.max - inset;
      // The size before the push below is the position that this tile will get, so the index entry
      // has to be made first. Tiles skipped above take no position.
      index_.insert({Rectangle({low.x(), low.y()}, {high.x(), high.y()}), tiles_.size()});

      tiles_.push_back({tile->GetName(), {}, tile->tileBox, tile->overlapBox});
      const auto retouch = retouches.find(tile->GetName());
      // A region whose status is the zero value adds no name.
      if (retouch != retouches.end() &&
          retouch->second->regionStatus != master::RetouchRegion::RegionStatus{}) {
        tiles_.back().RetouchNames.push_back(retouch->second->regionDirName);
      }
    }
  }

  /// In list order.
  std::vector<mvs::TileLayoutInfo> Meeting(const Outline& outline) const {
    std::vector<Entry> near;
    // Once transformed, a part may be slanted, and its envelope then reaches past the outline.
    // What this finds are candidates for the exact test below.
    index_.query(bg::index::intersects(bg::return_envelope<Rectangle>(outline)),
                 std::back_inserter(near));
    // The tree promises no order of its results. Sorting by position brings back the order of the
    // reconstruction's tiles.
    std::sort(near.begin(), near.end(),
              [](const Entry& a, const Entry& b) { return a.second < b.second; });
    std::vector<mvs::TileLayoutInfo> met;
    for (const auto& [rectangle, position] : near) {
      if (bg::intersects(rectangle, outline)) met.push_back(tiles_[position]);
    }
    return met;
  }

 private:
  using Entry = std::pair<Rectangle, std::size_t>;

  std::vector<mvs::TileLayoutInfo> tiles_;
  bg::index::rtree<Entry, bg::index::quadratic<16>> index_;
};

/// The ground resolution, in degrees of latitude where the output is in degrees.
double defaultSamplingDistance(const ProductionScope& scope, const std::string& outputSrs) {
  double finest = 0, median = 0, coarsest = 0;
  scope.reconstruction.GetResolution(finest, median, coarsest);
  const RefPtr<core::SpatialReference> output = core::SpatialReference::Create(L"", outputSrs);
  // The median resolution is taken as it is, unless the output is in degrees and there is an ENU
  // frame to measure the scale from.
  if (!scope.enuSrs || !output || !output->IsGeographic()) return median;
  const auto outputFromEnu = core::makeTransformation(*scope.enuSrs, outputSrs);
  const auto degreesPerMetre =
      outputFromEnu ? outputFromEnu->GetYScale(Eigen::Vector3d::Zero()) : boost::none;
  // At 0.000009 degrees per metre, a median of 0.05 m becomes 0.00000045 degrees. Without a scale
  // the result is 0, which `computeRasterParts` refuses as a pixel size.
  return median * degreesPerMetre.value_or(0);
}

/// The last column and row end on the first whole pixel at or past the extent.
BoundingBox3D partBox(const BoundingBox3D& extent, const Eigen::Array2d& cell, double edge,
                      double pixel) {
  // With an extent from 0 to 25.3, an edge of 10 and a pixel of 1, cell 2 starts at 20. Its far
  // side of 30 lies past the extent, so it ends at 20 + ceil(5.3) = 26.
  BoundingBox3D box;
  for (int axis = 0; axis < 2; ++axis) {
    const double near = box.min[axis] = extent.min[axis] + cell[axis] * edge;
    const double far = extent.min[axis] + (cell[axis] + 1) * edge;
    box.max[axis] =
        far > extent.max[axis] ? near + std::ceil((extent.max[axis] - near) / pixel) * pixel : far;
  }
  return box;
}

// Only the four corners are transformed, at height 0, and joined by straight lines in the target
// system. A null transformation leaves them as they are.
std::optional<Outline> outlineOf(const BoundingBox3D& box,
                                 const core::SRSTransformation* reconFromOutput) {
  const Eigen::Vector3d corners[] = {{box.min.x(), box.min.y(), 0},
                                     {box.max.x(), box.min.y(), 0},
                                     {box.max.x(), box.max.y(), 0},
                                     {box.min.x(), box.max.y(), 0}};
  Outline outline;
  for (const Eigen::Vector3d& corner : corners) {
    const Eigen::Vector3d moved = reconFromOutput ? reconFromOutput->Transform(corner) : corner;
    if (!moved.allFinite()) return std::nullopt;
    outline.emplace_back(moved.x(), moved.y());
  }
  // Closes the ring and makes it run clockwise, as the ring type expects. The corners above are
  // listed counterclockwise and without a closing point.
  bg::correct(outline);
  return outline;
}

std::nullopt_t giveUp(const char* reason) {
  logError(reason);
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<RasterPartInfo>> computeRasterParts(const ProductionScope& scope) {
  auto* option = scope.OptionAs<master::DomDsmProductionOption>();
  if (!option) {
    logWarning("production option is NULL");
    return std::nullopt;
  }
  const std::string& outputSrs = scope.outputSrs.empty() ? scope.reconSrs : scope.outputSrs;
  // The distance is stored in the production's own option, not in a copy, so a later call finds it
  // there and does not compute it again unless it is still 0.
  if (option->samplingDistance == 0)
    option->samplingDistance = defaultSamplingDistance(scope, outputSrs);
  // The extent covers tiles with and without a job. Submitting more of them therefore neither
  // shifts the grid nor renames its parts.
  const auto extent = scope.BoxOf(scope.reconstruction.GetTiles(), outputSrs);
  const auto reconFromOutput =
      extent ? scope.Transformation(outputSrs, scope.reconSrs) : std::nullopt;
  // A missing extent also ends up here as a missing transformation, so this one test covers both,
  // and `extent` may be dereferenced below.
  if (!reconFromOutput) return std::nullopt;
  if (!extent->IsValid()) return giveUp("tile bounding box is invalid");

  const double pixel = option->samplingDistance;
  const double edge = option->maxImageSize * pixel;
  const Eigen::Array2d cells = ((extent->max - extent->min).head<2>().array() / edge).ceil();
  // The conditions are negated as a whole so that a sampling distance that is not a number, for
  // which each comparison is false, is refused too. `max(1)` counts an empty side as one: 20
  // million columns of 0 rows would otherwise pass as 0 parts.
  if (!(pixel > 0 && edge > 0 && std::isfinite(edge) && cells.max(1).prod() <= kMostParts)) {
    return giveUp("the image size and the sampling distance give no usable raster parts");
  }

  const SubmittedTiles submitted(scope.reconstruction);
  std::vector<RasterPartInfo> parts;
  for (int column = 0; column < cells.x(); ++column) {
    for (int row = 0; row < cells.y(); ++row) {
      const BoundingBox3D box = partBox(*extent, Eigen::Array2d(column, row), edge, pixel);
      const auto outline = outlineOf(box, reconFromOutput->get());
      if (!outline) return giveUp("transform point failed!");
      auto tiles = submitted.Meeting(*outline);
      if (tiles.empty()) continue;
      // Column 3 and row 12 give "0003_0012". A part keeps the name of its cell, so the names have
      // gaps where parts were left out.
      parts.push_back({utf8ToWide(formatString("%04d_%04d", column, row)), std::move(tiles), box});
    }
  }
  return parts;
}

}  // namespace quiltmere::production
