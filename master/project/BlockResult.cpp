/*
 * Links the block to its adjustment result, a file with cameras, views, control points, match
 * pairs and tie point tracks. Pairs and tracks are read on demand into two optionals, where an
 * unset one means not loaded and an empty list means there are none. Changes to them set
 * tracksChanged_, which decides whether a save writes the file and whether ForEachTrackBatch may
 * stream from it. UpdateCamerasFromResult copies a completed adjustment into the photo groups,
 * photos and control points, then drops tracks that no oriented photo sees and saves the block.
 */
#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "core/camera/Calibration.h"
#include "core/camera/Pinhole_Intrinsic_Brown_T2.h"
#include "foundation/Guard.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"
#include "master/photo/EcefTransformations.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/BlockOrigin.h"
#include "master/project/ControlPointSystem.h"
#include "master/project/ControlPoints.h"

namespace quiltmere::master {
namespace {

using core::Calibration;

/// The order of a camera model's parameters.
enum Parameter { kFocal, kPrincipalX, kPrincipalY, kAspect, kSkew, kK1, kK2, kK3, kP1, kP2 };
constexpr double kDistortionDirection = 1;

/// Tracks that are read from the block's file for a caller that converts them go this many at a
/// time.
constexpr std::size_t kTracksPerBatch = 1 << 16;

/// Null when the file cannot be read. With `partial`, it holds no points.
RefPtr<Calibration> readResult(const Path& file, bool partial = false) {
  logDebug("begin Load calib");
  RefPtr<Calibration> result = Calibration::Create();
  const bool read = guarded([&] { return result->Load(toWide(file), partial); });
  logDebug(read ? "end Load calib" : " Load calib Failed");
  return read ? result : nullptr;
}

bool hasResultFile(const Path& file) { return !file.empty() && !isAbsent(file); }

/// The frame in which an adjustment with the block's options has left the poses.
PositioningType positioningAfterAdjustment(const AeroTriangulation& block) {
  const ATOptions* options = block.GetATOptions();
  // With every camera parameter kept, the adjustment leaves the frame as it was.
  if (!options || options->AllCameraParametersKept()) return block.GetPositioningType();
  switch (options->GetPositionMode()) {
    case ATOptions::PositionMode::Arbitrary:
    case ATOptions::PositionMode::Vertical:
      return PositioningType::Local;
    case ATOptions::PositionMode::AdjustFromControlPoint:
    case ATOptions::PositionMode::RigidFromControlPoint:
      // Control points in a known system tie the result to the earth. Without one, a geographic
      // block becomes local, and any other keeps its type.
      if (!block.GetControlPoints()->HasUnknownSRS()) return PositioningType::Geographic;
      return block.IsGeographic() ? PositioningType::Local : block.GetPositioningType();
    default:
      return block.GetPositioningType();
  }
}

void updateCamera(PhotoGroup& group, const Calibration& result) {
  const auto camera = result.intrinsicGroups.Find(group.GetID());
  if (camera == result.intrinsicGroups.end() || !camera->intrinsic) return;
  // A fisheye model lists other parameters, and was never handed to the engine.
  if (camera->intrinsic->GetIntrinsicType() == core::IntrinsicType::Fisheye) return;
  const std::vector<double> p = camera->intrinsic->GetParams();
  group.SetFocalLengthPixel(p[kFocal]);
  group.SetPrincipalPoint(Eigen::Vector2d(p[kPrincipalX], p[kPrincipalY]));
  group.SetAspect(p[kAspect]);
  group.SetSkew(p[kSkew]);
  // Entries 5 to 9 are read as distortion only at the length of the Brown model. With any other
  // length the group keeps the distortion it had.
  if (p.size() == core::Pinhole_Intrinsic_Brown_T2::kParamCount) {
    group.SetDistortion(Distortion(p[kK1], p[kK2], p[kK3], p[kP1], p[kP2], kDistortionDirection));
  }
}

void updatePose(Photo& photo, const Calibration& result) {
  const auto view = result.views.Find(photo.GetID());
  // A photo that the result does not orient loses its earlier pose, so that no stale one is mixed
  // with the new poses.
  if (view == result.views.end() || !view->HasValidPose()) return photo.SetPose({});
  photo.SetDepths(view->nearDepth, view->medianDepth, view->farDepth);
  photo.SetPose({0, view->pose->pose});
}

void UpdateControlPointsFromResult(const AeroTriangulation& block, const Calibration& result) {
  const auto& points = block.GetControlPointList();
  for (const core::CalibrationControlPoint& adjusted : result.controlPoints) {
    // Points are matched by exact name, and the first of that name is taken. An adjusted point
    // without a match is skipped.
    const auto match = std::find_if(points.begin(), points.end(), [&](const auto& point) {
      return point->GetName() == adjusted.name;
    });
    if (match == points.end()) continue;
    ControlPoint& point = **match;
    // In a geographic block the adjusted position is in ECEF and is converted to the point's own
    // system. Without a system or a transformation it is stored as it came.
    const auto* system = block.IsGeographic() ? systemOf(point) : nullptr;
    const auto* fromEcef = system ? transformationFromEcef(system->GetKey()) : nullptr;
    point.SetEstimatePosition(fromEcef ? fromEcef->Transform(adjusted.position)
                                       : adjusted.position);
    point.SetCategory(static_cast<ControlPoint::Category>(adjusted.category));
    point.SetVerticalPrecision(adjusted.verticalPrecision);
    point.SetHorizontalPrecision(adjusted.horizontalPrecision);
  }
}

}  // namespace

bool AeroTriangulation::LoadResultCalibration() {
  if (matchPairs_ && tracks_) return true;
  const Path file = GetResultCalibrationPath();
  // A block without a result file counts as having an empty result, so false is returned only when
  // an existing file cannot be read.
  const RefPtr<Calibration> result = hasResultFile(file) ? readResult(file) : Calibration::Create();
  if (result) TakeAbsentResult(*result);
  return result != nullptr;
}

// Reads the pairs without the points, which is cheaper when only pairs are needed. tracks_ stays
// unset, so a later LoadResultCalibration still reads the file for them.
bool AeroTriangulation::LoadMatchPairs() {
  if (matchPairs_) return true;
  const Path file = GetResultCalibrationPath();
  if (!hasResultFile(file)) {
    matchPairs_.emplace();
    return true;
  }
  const RefPtr<Calibration> result = readResult(file, true);
  if (result) matchPairs_ = std::move(result->viewPairs);
  return result != nullptr;
}

// Fills only what is unset, because a list already in memory may hold edits that the file does not
// have.
void AeroTriangulation::TakeAbsentResult(Calibration& result) {
  if (!matchPairs_) matchPairs_ = std::move(result.viewPairs);
  if (!tracks_) tracks_ = std::move(result.tracks);
}

bool AeroTriangulation::SaveResultCalibration(std::optional<PartFile>& part) {
  if (!tracksChanged_) return true;
  const Path file = GetResultCalibrationPath();
  // The file is written whole, so whichever of the two lists is not in memory has to be read
  // first. After SetMatchPairs alone, for example, the tracks are loaded here.
  if (file.empty() || !LoadResultCalibration() || !createParentDirectories(file)) return false;
  const RefPtr<Calibration> result = Calibration::Create();
  result->viewPairs = *matchPairs_;
  // Lent rather than copied, since they may be most of the memory.
  struct Lend {
    // Gives the tracks back on every way out, an exception included. The guard is declared after
    // result and so is destroyed before it, while both lists still exist.
    ~Lend() { to.swap(from); }
    Tracks& to;
    Tracks& from;
  } lend{result->tracks, *tracks_};
  lend.to.swap(lend.from);
  part.emplace(file);
  return result->WriteFile(part->GetTempPath());
}

void AeroTriangulation::ForgetResult() {
  // revision_ is where the survey stamp starts, so raising it changes the stamp even when the
  // document itself stays the same.
  ++revision_;
  matchPairs_.reset();
  tracks_.reset();
  tracksChanged_ = false;
  storedTrackCount_.reset();
}

const boost::optional<AeroTriangulation::MatchPairs>& AeroTriangulation::GetMatchPairs() {
  LoadResultCalibration();
  return matchPairs_;
}

const boost::optional<AeroTriangulation::Tracks>& AeroTriangulation::GetTracks() {
  LoadResultCalibration();
  return tracks_;
}

void AeroTriangulation::SetMatchPairs(boost::optional<MatchPairs> pairs) {
  MarkModified();
  ++revision_;
  matchPairs_ = std::move(pairs);
  tracksChanged_ = true;
}

void AeroTriangulation::SetTracks(boost::optional<Tracks> tracks) {
  MarkModified();
  ++revision_;
  tracks_ = std::move(tracks);
  tracksChanged_ = true;
}

void AeroTriangulation::AppendTracks(Tracks tracks) {
  // With nothing to add to, the new tracks become the whole list and SetTracks does the marking.
  if (!LoadResultCalibration() || !tracks_ || tracks_->empty()) return SetTracks(std::move(tracks));
  MarkModified();
  ++revision_;
  tracks_->insert(tracks_->end(), std::make_move_iterator(tracks.begin()),
                  std::make_move_iterator(tracks.end()));
  tracksChanged_ = true;
}

// Hands over the tracks in batches, after begin has been told their number. The pointer given to
// take is meant for that call only, since a streamed batch need not outlive it.
bool AeroTriangulation::ForEachTrackBatch(
    const std::function<void(std::size_t)>& begin,
    const std::function<void(const core::CalibrationPoint*, std::size_t)>& take) {
  const Path file = GetResultCalibrationPath();
  // Unsaved edits exist only in memory, so the file would give outdated tracks.
  if (tracksChanged_ || !hasResultFile(file)) {
    if (!LoadResultCalibration()) return false;
    const Tracks& tracks = *tracks_;
    begin(tracks.size());
    // For example, 150000 tracks go as 65536, 65536 and 18928.
    for (std::size_t start = 0; start < tracks.size(); start += kTracksPerBatch) {
      take(tracks.data() + start, std::min(kTracksPerBatch, tracks.size() - start));
    }
    return true;
  }
  // Nothing is unsaved here, so the file can supply these tracks again and the copy is released
  // before streaming. Whoever still holds the reference from GetTracks then finds it unset.
  if (tracks_) {
    tracks_.reset();
    returnFreedMemory();
  }
  std::size_t count = 0;
  const bool read = guarded([&] {
    return core::readCalibrationTracks(
        file, kTracksPerBatch,
        [&](std::size_t stored) {
          count = stored;
          begin(stored);
        },
        [&](const Tracks& batch) { take(batch.data(), batch.size()); });
  });
  if (!read) return fail("AT result cannot be read:", file);
  // Kept only after a complete read, so that HasTracks can answer later without loading the
  // tracks.
  storedTrackCount_ = count;
  return true;
}

bool AeroTriangulation::HasTracks() {
  // Tracks in memory take precedence, since they may have changed after the count was stored.
  if (!tracks_ && storedTrackCount_) return *storedTrackCount_ != 0;
  return GetTracks() && !tracks_->empty();
}

bool AeroTriangulation::UpdateCamerasFromResult() {
  if (!RequireContent()) return false;
  if (cameraUpdated_ || !completed_) return true;
  if (const Path file = GetResultCalibrationPath(); hasResultFile(file)) {
    const RefPtr<Calibration> result = readResult(file);
    // cameraUpdated_ is still false here, so the next call tries the file again.
    if (!result) return fail("AT result cannot be read:", file);
    // Set before the check for views, so that a result without any is not read again at each call.
    cameraUpdated_ = true;
    if (result->views.empty()) return true;
    ApplyResult(*result);
    // Keeps the lists from this read, which saves LoadResultCalibration below from opening the
    // file a second time.
    TakeAbsentResult(*result);
  }
  for (const auto& group : photoGroups_->GetGroups()) group->MoveOrientedPhotosFirst();
  CollectUnusedPhotos();
  if (LoadResultCalibration()) DropTracksWithoutPhoto();
  MarkModified();
  return Save().Succeeded();
}

void AeroTriangulation::ApplyResult(const Calibration& result) {
  for (const auto& group : photoGroups_->GetGroups()) updateCamera(*group, result);
  std::vector<Eigen::Vector3d> centres;
  photoGroups_->ForEachPhoto([&](Photo& photo) {
    updatePose(photo, result);
    if (const auto& centre = photo.GetPose().center) centres.push_back(*centre);
  });
  UpdateControlPointsFromResult(*this, result);
  positioningType_ = positioningAfterAdjustment(*this);
  // Comes after the poses and the positioning type have been settled. When no photo has a centre,
  // the earlier origin stays.
  if (IsGeographic() && !centres.empty()) enuOrigin_ = originBelow(centres);
}

void AeroTriangulation::CollectUnusedPhotos() {
  photoGroups_->ForEachPhoto([&](const Photo& photo) {
    if (!photo.HasRotation()) unusedIds_.insert(photo.GetID());
  });
}

// Needs tracks_ to be loaded. A track seen by photos 3 and 7 stays if only 7 is oriented; it goes
// when neither is, as does a track without measurements.
void AeroTriangulation::DropTracksWithoutPhoto() {
  std::unordered_set<int> oriented;
  photoGroups_->ForEachPhoto([&](const Photo& photo) {
    if (photo.HasRotation()) oriented.insert(photo.GetID());
  });
  const auto isUnseen = [&](const core::CalibrationPoint& track) {
    return std::none_of(
        track.measurements.begin(), track.measurements.end(),
        [&](const auto& measurement) { return oriented.count(measurement.viewId); });
  };
  const auto dropped = std::remove_if(tracks_->begin(), tracks_->end(), isUnseen);
  if (dropped == tracks_->end()) return;
  logError("Has Photo not found");
  tracks_->erase(dropped, tracks_->end());
  // Makes the save that follows write the tie points as well as the document.
  tracksChanged_ = true;
}

}  // namespace quiltmere::master
