#pragma once

#include <vector>

#include "core/camera/CameraView.h"
#include "core/camera/TrackPoint.h"

namespace quiltmere::core {

class Calibration;
class ViewPositions;
struct Similarity;

/// A camera view for each view that has a depth range, a valid pose and a camera model, in order.
/// Where the lens distorts, it is cropped to the part of the image that the photo fills.
CameraViews makeCameraViews(const Calibration& calibration);

/// The control tracks and then the tracks, each with only those observations that are among `views`
/// and see its position. Tracks left with fewer than two are dropped.
std::vector<TrackPoint> makeVisibleTracks(const Calibration& calibration, const CameraViews& views);

/// Appends the same of `count` tracks from `first` on, moved by `frame` first when there is one,
/// as `Calibration::Transform` would move them.
void appendVisibleTracks(const CalibrationPoint* first, std::size_t count,
                         const ViewPositions& views, const Similarity* frame,
                         std::vector<TrackPoint>& out);

}  // namespace quiltmere::core
