#pragma once

#include <vector>

#include "core/camera/CameraView.h"
#include "core/camera/TrackPoint.h"

namespace quiltmere::master {

/// What the ground around each track asks of an engine that works on every `pixelStep`th pixel.
/// A view shares the part of its image that tracks cover among those tracks, and each track takes
/// its largest share. 0 for a track that none of its views sees.
std::vector<float> ComputeTrackMemory(const core::CameraViews& views,
                                      const std::vector<core::TrackPoint>& tracks, int pixelStep);

}  // namespace quiltmere::master
