/*
 * Converts the views and tracks of a calibration into the camera views and track points used for
 * projecting. The camera views come first, because the visibility of a track is tested against
 * them. Tracks are converted in blocks: the work inside a block runs in parallel, and the
 * survivors are then appended one after the other, which keeps their order.
 */
#include "core/camera/CalibrationViews.h"

#include <algorithm>
#include <map>

#include "core/camera/Calibration.h"
#include "core/camera/Similarity.h"
#include "core/camera/ViewPositions.h"
#include "foundation/Containers.h"
#include "foundation/Parallel.h"

namespace quiltmere::core {
namespace {

constexpr std::size_t kMinObservations = 2;
/// Tracks are converted this many at a time, so that a survey's are never all held twice.
constexpr std::size_t kConvertedAtOnce = 16 * kTrackGrain;

// Needs a view with a pose, which it reads unchecked; the caller has tested for it.
CameraView makeWholeView(const View& view, IntrinsicBase& intrinsic) {
  CameraView whole;
  whole.id = view.id;
  whole.rect = whole.fullRect = {0, 0, static_cast<std::int32_t>(intrinsic.GetWidth()),
                                 static_cast<std::int32_t>(intrinsic.GetHeight()), true};
  whole.projection = CameraProjection(intrinsic.GetCalibrationMatrix(), view.pose->pose);
  whole.nearDepth = view.nearDepth;
  whole.farDepth = view.farDepth;
  whole.photoFile = view.imagePath;
  whole.SetIntrinsic(&intrinsic);
  return whole;
}

/// By the id of each group whose lens distorts.
std::map<std::int32_t, ImageRect> findValidRegions(const Calibration& calibration) {
  // Worked out once per group, since many views can share one camera model.
  std::map<std::int32_t, ImageRect> regions;
  for (const IntrinsicGroup& group : calibration.intrinsicGroups) {
    if (group.intrinsic && group.intrinsic->HasDistortion()) {
      regions[group.id] = group.intrinsic->GetValidRegion();
    }
  }
  return regions;
}

}  // namespace

CameraViews makeCameraViews(const Calibration& calibration) {
  const auto validRegions = findValidRegions(calibration);
  CameraViews cameraViews;
  for (const View& view : calibration.views) {
    IntrinsicBase* intrinsic = calibration.FindIntrinsic(view);
    // A far depth of 0 means that no range is known, so ComputeViewDepthRanges has to run before
    // this for such views to be included.
    if (view.farDepth == 0 || !view.HasValidPose() || !intrinsic) continue;
    CameraView cameraView = makeWholeView(view, *intrinsic);
    if (const auto region = validRegions.find(view.groupId); region != validRegions.end()) {
      cameraView = cameraView.Crop(region->second);
    }
    // A calibration matrix or pose that cannot be inverted shows up here as NaN rather than as an
    // error.
    if (!cameraView.projection.decomposedCenter.hasNaN()) cameraViews.Insert(std::move(cameraView));
  }
  return cameraViews;
}

std::vector<TrackPoint> makeVisibleTracks(const Calibration& calibration,
                                          const CameraViews& views) {
  const ViewPositions positions(views);
  std::vector<TrackPoint> tracks;
  tracks.reserve(calibration.controlTracks.size() + calibration.tracks.size());
  for (const auto* points : {&calibration.controlTracks, &calibration.tracks}) {
    appendVisibleTracks(points->data(), points->size(), positions, nullptr, tracks);
  }
  return tracks;
}

void appendVisibleTracks(const CalibrationPoint* first, std::size_t count,
                         const ViewPositions& views, const Similarity* frame,
                         std::vector<TrackPoint>& out) {
  std::vector<TrackPoint> converted;
  for (std::size_t start = 0; start < count; start += kConvertedAtOnce) {
    // The last block may be smaller. The buffer is reused, and slots emptied by the moves below
    // are assigned afresh.
    converted.resize(std::min(kConvertedAtOnce, count - start));
    const auto convert = [&](std::size_t index) {
      TrackPoint& track = converted[index];
      track = TrackPoint(first[start + index]);
      // Must precede the visibility test, which needs the position in the frame of the views.
      if (frame) track.position = frame->Apply(track.position);
      eraseIf(track.observations, [&](std::int32_t id) {
        const CameraView* view = views.FindView(id);
        return !view || !isPointVisible(*view, track.position);
      });
    };
    // Each call writes only its own slot, so no lock is needed.
    parallelFor(converted.size(), convert, kTrackGrain);
    for (TrackPoint& track : converted) {
      if (track.observations.size() >= kMinObservations) out.push_back(std::move(track));
    }
  }
}

}  // namespace quiltmere::core
