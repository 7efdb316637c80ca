#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/camera/CameraProjection.h"
#include "foundation/image/Raster.h"
#include "master/report/ReportStatistics.h"

// The scene from above, and how many photos see each spot of it. Everything here is in one frame
// whose Z axis points up, to which `levelFromBlock` leads; null means the calibration's own.

namespace quiltmere::core {
class Calibration;
class SRSTransformation;
}  // namespace quiltmere::core

namespace quiltmere::master {

/// Square cells over the tie points, 1024 along the longer side. Column 0 has the least X, and row
/// 0 the greatest Y.
struct GroundGrid {
  /// Not finite for a cell whose height is not known.
  Eigen::Vector3d GroundPoint(int column, int row) const {
    return {column / cellsPerUnit + minimum.x(),
            (heights.height() - 1 - row) / cellsPerUnit + minimum.y(), heights(column, row)};
  }

  Eigen::Vector2d minimum;
  double cellsPerUnit;
  Raster<double> heights;
};

/// None when the tie points cover no area.
std::optional<GroundGrid> makeGroundGrid(const core::Calibration& calibration,
                                         const ReportTracks& tracks,
                                         const core::SRSTransformation* levelFromBlock);
/// Of the calibration's own tie points.
std::optional<GroundGrid> makeGroundGrid(const core::Calibration& calibration,
                                         const core::SRSTransformation* levelFromBlock);

struct CoverageView {
  /// Pixels this close to the edge of the photo do not count.
  static constexpr double kBorder = 5;

  /// Lens distortion is left out of account.
  bool Sees(const Eigen::Vector3d& point) const {
    double depth = 0;
    const Eigen::Array2d pixel = projection.Project(point, depth);
    return depth > 0 && depth >= nearDepth && depth <= farDepth && (pixel >= kBorder).all() &&
           (pixel < size - kBorder).all();
  }

  core::CameraProjection projection;
  Eigen::Array2d size;
  double nearDepth;
  double farDepth;
};

/// Of the photos that have a pose and depths.
std::vector<CoverageView> makeCoverageViews(const core::Calibration& calibration,
                                            const core::SRSTransformation* levelFromBlock);

/// For each cell, the number of views that see its ground point.
Raster<std::int32_t> countCoverage(const GroundGrid& grid, const std::vector<CoverageView>& views);

}  // namespace quiltmere::master
