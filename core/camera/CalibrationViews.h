#pragma once

#include <vector>

#include "core/camera/CameraView.h"
#include "core/camera/TrackPoint.h"

namespace quiltmere::core {

class Calibration;

/// A camera view for each view that has a depth range, a valid pose and a camera model, in order.
/// Where the lens distorts, it is cropped to the part of the image that the photo fills.
CameraViews makeCameraViews(const Calibration& calibration);

/// The control tracks and then the tracks, each with only those observations that are among `views`
/// and see its position. Tracks left with fewer than two are dropped.
std::vector<TrackPoint> makeVisibleTracks(const Calibration& calibration, const CameraViews& views);

}  // namespace quiltmere::core
