#pragma once

#include <vector>

#include "core/camera/CameraView.h"
#include "core/camera/TrackPoint.h"

namespace quiltmere::core {

/// Gives each track a direction and a sampling distance where it has none. The distance is that of
/// `factor` pixels in the sharpest observing view. A track that lies in front of none of its views
/// is left alone.
void computeTrackNormals(std::vector<TrackPoint>& tracks, const CameraViews& views, float factor);

/// Halves space until the tracks of each part lie within their smallest sampling distance, and
/// merges those: the more precise a track, the more it counts. The positions must be finite.
std::vector<TrackPoint> clusterTracks(const std::vector<TrackPoint>& tracks);

/// The same clusters, in the same order, without copies of the tracks that stay alone: for a
/// survey's tracks, of which most do.
struct TrackClusters {
  TrackClusters() = default;
  // A copy would point into the merged tracks of the original; a move keeps them where they are.
  TrackClusters(const TrackClusters&) = delete;
  TrackClusters& operator=(const TrackClusters&) = delete;
  TrackClusters(TrackClusters&&) = default;
  TrackClusters& operator=(TrackClusters&&) = default;

  /// Those of several tracks.
  std::vector<TrackPoint> merged;
  /// Each in `merged` or among the tracks, which must outlive them unchanged.
  std::vector<const TrackPoint*> clusters;
};
TrackClusters clusterTracksInPlace(const std::vector<TrackPoint>& tracks);

}  // namespace quiltmere::core
