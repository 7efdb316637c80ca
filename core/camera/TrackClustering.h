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

}  // namespace quiltmere::core
