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
  /// The mean direction from those views to the point; zero until it is worked out.
  Eigen::Vector3f normal = Eigen::Vector3f::Zero();
  /// Of the position, as a length.
  float precision = 0;
  /// The number of tracks that were merged into this one.
  float weight = 1;
  /// Tracks closer together than this count as one; 0 until it is worked out.
  float sampling = 0;
};

/// The number of tracks that a thread of a parallel loop takes at a time.
constexpr std::size_t kTrackGrain = 4096;

/// For `TrackPoint`s or `CalibrationPoint`s.
template <class Track>
std::vector<Eigen::Vector3d> positionsOf(const std::vector<Track>& tracks) {
  std::vector<Eigen::Vector3d> positions;
  positions.reserve(tracks.size());
  for (const Track& track : tracks) positions.push_back(track.position);
  return positions;
}

/// For tracks that lie elsewhere.
template <class Track>
std::vector<Eigen::Vector3d> positionsOf(const std::vector<const Track*>& tracks) {
  std::vector<Eigen::Vector3d> positions;
  positions.reserve(tracks.size());
  for (const Track* track : tracks) positions.push_back(track->position);
  return positions;
}

}  // namespace quiltmere::core
