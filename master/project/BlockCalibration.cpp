/*
 * Turns a block into the core::Calibration that the engine works on. ConvertToCalibration drives
 * the helpers and their order matters: the geographic flag comes first because the pose priors
 * depend on it, then the views, because makeTrack keeps a measurement only if its photo is already
 * among them. Tie points go to controlTracks, while the tracks of an earlier result go to tracks.
 * Failures after the null check leave the calibration empty.
 */
#include <algorithm>

#include "core/camera/Calibration.h"
#include "core/camera/Pinhole_Intrinsic_Brown_T2.h"
#include "master/photo/EcefTransformations.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/CalibratedGroups.h"
#include "master/project/ControlPointSystem.h"
#include "master/project/ControlPoints.h"
#include "master/project/TiePoints.h"

namespace quiltmere::master {
namespace {

using core::Calibration;

/// In units of the image's larger side: that of a 50 mm lens.
constexpr double kGuessedFocalLength = 1.388;

/// For a group that has an image size.
core::IntrinsicGroup MakeIntrinsic(const PhotoGroup& group) {
  const Eigen::Vector2i size = *group.GetImageSize();
  // Without a known focal length, a 6000 x 4000 image gets 1.388 * 6000 = 8328 pixels.
  const double focal = group.GetFocalLength().value_or(kGuessedFocalLength * size.maxCoeff());
  // Pixel centres have whole coordinates, so a width of 6000 has its centre at 2999.5. The cast
  // comes first, as integer division would lose the half.
  const Eigen::Vector2d imageCentre = (size.cast<double>().array() - 1) / 2;
  const Eigen::Vector2d principalPoint = group.GetPrincipalPoint().value_or(imageCentre);
  const Distortion lens = group.GetDistortion().value_or(Distortion::Zero());
  return {group.GetID(), group.GetName(),
          new core::Pinhole_Intrinsic_Brown_T2(size.x(), size.y(), focal, principalPoint.x(),
                                               principalPoint.y(), group.GetAspect().value_or(1),
                                               group.GetSkew().value_or(0), lens[0], lens[1],
                                               lens[2], lens[3], lens[4])};
}

// A photo without a prior centre gets no prior rotation either.
void addPriors(core::ViewPose& pose, const Photo& photo, bool geographic) {
  const auto& meta = photo.GetPoseMeta();
  if (!meta || !meta->center) return;
  // The centre stays as given when the block is not geographic, the photo names no system, or no
  // transformation is found for it.
  const auto* toEcef = geographic && meta->srsId ? transformationToEcef(*meta->srsId) : nullptr;
  pose.extraVector = toEcef ? toEcef->Transform(*meta->center) : *meta->center;
  if (const auto rotation = photo.GetPriorRotationECEF()) pose.extraMatrix = *rotation;
}

core::View MakeView(const PhotoGroup& group, const Photo& photo, bool geographic) {
  core::ViewPose pose;
  // All zeros cannot be a rotation, so it marks a photo that has none; centresOfPosedViews tests
  // for the same value.
  pose.pose.rotation = photo.GetPose().rotation.value_or(Eigen::Matrix3d::Zero());
  pose.pose.origin = photo.GetPose().center.value_or(Eigen::Vector3d::Zero());
  addPriors(pose, photo, geographic);
  return {photo.GetID(),        group.GetID(),          photo.GetPhotoFile(), pose,
          photo.GetNearDepth(), photo.GetMedianDepth(), photo.GetFarDepth()};
}

// A refused group ends the work with the views of earlier groups already inserted; the caller has
// to clear them.
bool AddViewsToCalibration(Calibration& calibration, const PhotoGroups& groups,
                           FocalLengthRule focalLength) {
  for (const auto& group : groups.GetGroups()) {
    const GroupInCalibration use = groupInCalibration(*group, focalLength);
    if (use == GroupInCalibration::Skipped) continue;
    if (use == GroupInCalibration::Refused) {
      return fail("only perspective cameras can be calibrated, photo group:", group->GetName());
    }
    calibration.intrinsicGroups.Insert(MakeIntrinsic(*group));
    for (const auto& photo : group->GetPhotos()) {
      calibration.views.Insert(MakeView(*group, *photo, calibration.geographic));
    }
  }
  return true;
}

/// The point, with those of its measurements that lie in views of the calibration.
core::CalibrationPoint makeTrack(const TiePoint& point, const Calibration& calibration) {
  core::CalibrationPoint track;
  track.position = point.GetPosition().value_or(Eigen::Vector3d::Zero());
  for (const auto& [photoId, pixel] : point.GetMeasurements()) {
    if (calibration.views.Contains(photoId)) track.measurements.emplace_back(photoId, pixel);
  }
  return track;
}

// The validity test looks at the block's photos, but makeTrack keeps only measurements in views,
// so a track can have fewer measurements than its point.
void AddTiePointsToCalibration(Calibration& calibration, const AeroTriangulation& block) {
  std::map<int, const Photo*> photos;
  block.GetPhotoGroups()->ForEachPhoto(
      [&](const Photo& photo) { photos.emplace(photo.GetID(), &photo); });
  for (const auto& point : block.GetTiePoints()->GetPoints()) {
    if (TiePoints::IsValidTiePoint(photos, *point)) {
      calibration.controlTracks.push_back(makeTrack(*point, calibration));
    }
  }
}

void AddControlPointsToCalibration(Calibration& calibration, const AeroTriangulation& block) {
  for (const auto& point : block.GetControlPointList()) {
    core::CalibrationPoint track = makeTrack(*point, calibration);
    // Counted after makeTrack has filtered, so measurements in photos of skipped groups do not
    // help a point to reach the minimum.
    if (track.measurements.size() < TiePoint::kMinMeasurements) continue;
    // A text that names no system is passed on: the engine must not take the point for local.
    const auto* system = systemOf(*point);
    calibration.controlPoints.push_back(
        {std::move(track), system ? system->GetWKT() : point->GetSRSWKT(), point->GetName(),
         static_cast<core::ControlPointCategory>(point->GetCategory()),
         point->GetHorizontalPrecision(), point->GetVerticalPrecision(), point->IsCheckPoint()});
  }
}

}  // namespace

bool AeroTriangulation::ConvertToCalibration(Calibration* calibration, FocalLengthRule focalLength,
                                             TrackSelection tracks) {
  if (!calibration) return false;
  // Cleared before the first step that can fail, so a caller does not find old content after a
  // false return.
  calibration->Clear(Calibration::kEverything);
  if (!RequireContent()) return false;
  calibration->geographic = IsGeographic();
  // Unread needs only the match pairs and spares loading the tracks. Success here is also what
  // allows matchPairs_ and tracks_ to be dereferenced below.
  const bool resultRead =
      tracks == TrackSelection::Unread ? LoadMatchPairs() : LoadResultCalibration();
  if (!resultRead || !AddViewsToCalibration(*calibration, *photoGroups_, focalLength)) {
    calibration->Clear(Calibration::kEverything);
    return false;
  }
  AddTiePointsToCalibration(*calibration, *this);
  calibration->viewPairs = *matchPairs_;
  // Any other selection leaves calibration->tracks empty, even though the result has been loaded.
  if (tracks == TrackSelection::All || tracks == TrackSelection::OnlyFlagged) {
    std::copy_if(
        tracks_->begin(), tracks_->end(), std::back_inserter(calibration->tracks),
        [&](const auto& track) { return tracks == TrackSelection::All || track.IsUsed(); });
  }
  AddControlPointsToCalibration(*calibration, *this);
  calibration->CleanUp();
  return true;
}

}  // namespace quiltmere::master
