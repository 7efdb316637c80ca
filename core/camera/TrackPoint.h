#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>

#include "core/camera/CalibrationPoint.h"

namespace quiltmere::core {

/// A tie point as the tiling and the engines' track files have it.
struct TrackPoint {
  TrackPoint() = default;
  explicit TrackPoint(const CalibrationPoint& track) : position(track.position) {
    observations.reserve(track.measurements.size());
    for (const Measurement& measurement : track.measurements) {
      observations.push_back(measurement.viewId);
    }
  }

  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  /// The ids of the views that see the point.
  std::vector<std::int32_t> observations;
  Eigen::Vector3f normal = Eigen::Vector3f::Zero();
  float precision = 0;
  float weight = 1;
  float sampling = 0;
};

}  // namespace quiltmere::core
