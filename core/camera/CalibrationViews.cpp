#include "core/camera/CalibrationViews.h"

#include <map>

#include "core/camera/Calibration.h"
#include "core/camera/ViewPositions.h"
#include "foundation/Containers.h"
#include "foundation/Parallel.h"

namespace quiltmere::core {
namespace {

constexpr std::size_t kMinObservations = 2;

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
    if (view.farDepth == 0 || !view.HasValidPose() || !intrinsic) continue;
    CameraView cameraView = makeWholeView(view, *intrinsic);
    if (const auto region = validRegions.find(view.groupId); region != validRegions.end()) {
      cameraView = cameraView.Crop(region->second);
    }
    if (!cameraView.projection.decomposedCenter.hasNaN()) cameraViews.Insert(std::move(cameraView));
  }
  return cameraViews;
}

std::vector<TrackPoint> makeVisibleTracks(const Calibration& calibration,
                                          const CameraViews& views) {
  const ViewPositions positions(views);
  const std::size_t controlCount = calibration.controlTracks.size();
  std::vector<TrackPoint> tracks(controlCount + calibration.tracks.size());
  const auto convert = [&](std::size_t index) {
    TrackPoint& track = tracks[index];
    track = TrackPoint(index < controlCount ? calibration.controlTracks[index]
                                            : calibration.tracks[index - controlCount]);
    eraseIf(track.observations, [&](std::int32_t id) {
      const CameraView* view = positions.FindView(id);
      return !view || !isPointVisible(*view, track.position);
    });
  };
  parallelFor(tracks.size(), convert, kTrackGrain);
  eraseIf(tracks,
          [](const TrackPoint& track) { return track.observations.size() < kMinObservations; });
  return tracks;
}

}  // namespace quiltmere::core
