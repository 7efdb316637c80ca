#pragma once

#include <vector>

#include "core/camera/CameraView.h"
#include "core/camera/GraphCameras.h"
#include "core/camera/TrackPoint.h"

namespace quiltmere::master {

/// Chooses the pairs and triplets of views that see the same ground under a good angle. On the way
/// it completes each track with a direction, a sampling distance and a precision.
core::GraphCameras createPairs(const core::CameraViews& views,
                               std::vector<core::TrackPoint>& tracks);

}  // namespace quiltmere::master
