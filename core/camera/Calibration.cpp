/*
 * Keeps the parts of a calibration consistent with its views, moves it into another frame and
 * triangulates control points. Views refer to their groups, and pairs and measurements to views,
 * by id alone, so removing a view leaves references that dangle until `CleanUp` runs.
 * `TracksLeftByCleanUp` applies the same test to chosen tracks without changing them, so the two
 * have to be kept in step.
 */
#include "core/camera/Calibration.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "core/camera/MultiViewTriangulation.h"
#include "core/camera/PointRefinement.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/Containers.h"
#include "foundation/Parallel.h"

namespace quiltmere::core {
namespace {

constexpr std::size_t kLeastTrackMeasurements = 2;
constexpr std::size_t kPointsPerBatch = 4096;
constexpr std::size_t kLeastControlPointMeasurements = 1;
constexpr int kLinearIterations = 3;
constexpr int kRefinementIterations = 50;

void dropUnusedGroups(IdIndexedVector<IntrinsicGroup>& groups, const IdIndexedVector<View>& views) {
  std::set<std::int32_t> usedIds;
  for (const View& view : views) usedIds.insert(view.groupId);
  IdIndexedVector<IntrinsicGroup> used;
  for (const IntrinsicGroup& group : groups) {
    if (usedIds.count(group.id) != 0) used.Insert(group);
  }
  groups = std::move(used);
}

bool dropDanglingPairs(std::set<ViewPair>& pairs, const IdIndexedVector<View>& views) {
  const std::size_t before = pairs.size();
  // Erasing invalidates the iterator at the erased pair, so the loop goes on from the one that
  // `erase` returns.
  for (auto pair = pairs.begin(); pair != pairs.end();) {
    const bool isWhole = views.Contains(pair->first) && views.Contains(pair->second);
    pair = isWhole ? std::next(pair) : pairs.erase(pair);
  }
  return pairs.size() != before;
}

// When no measurement dangles, all points stay, even those with fewer than the minimum. Once any
// point loses one, the minimum holds for all: with a minimum of 2 and view 9 gone, a track
// measured in views 1, 2 and 9 stays with two measurements, and one measured in 1 and 9 goes.
template <class Point>
bool dropDanglingMeasurements(std::vector<Point>& points, const IdIndexedVector<View>& views,
                              std::size_t leastMeasurements) {
  const auto isDangling = [&](const Measurement& m) { return !views.Contains(m.viewId); };
  // Atomic because several batches may set it at once; apart from this flag, each call changes
  // only its own point.
  std::atomic<bool> dropped{false};
  parallelFor(
      points.size(),
      [&](std::size_t i) {
        if (eraseIf(points[i].measurements, isDangling)) dropped = true;
      },
      kPointsPerBatch);
  if (!dropped) return false;
  eraseIf(points, [&](const Point& p) { return p.measurements.size() < leastMeasurements; });
  return true;
}

}  // namespace

Calibration::Calibration() : srsManager(SpatialReferenceManager::Instance()) {}

Calibration* Calibration::Create() { return new Calibration; }

// `parts` combines flags. Parts that are not named stay as they are, so clearing the views alone
// leaves pairs and measurements that dangle.
void Calibration::Clear(int parts) {
  if (parts & kViews) views.clear();
  if (parts & kIntrinsicGroups) intrinsicGroups.clear();
  if (parts & kViewPairs) viewPairs.clear();
  // A new vector, because `clear` would keep what may be a gigabyte.
  if (parts & kTracks) tracks = std::vector<CalibrationPoint>();
  if (parts & kControlPoints) controlPoints.clear();
  if (parts & kControlTracks) controlTracks.clear();
}

// Maps each view's id to its place in `views`; the places go stale once views are inserted or
// removed.
IntegerIndex Calibration::IndexViews() const {
  std::vector<std::pair<std::int64_t, int>> places;
  places.reserve(views.size());
  for (std::size_t place = 0; place < views.size(); ++place) {
    places.emplace_back(views.elements()[place].id, static_cast<int>(place));
  }
  return IntegerIndex(places);
}

// The result points to the same tracks, which still hold their dangling measurements; only the
// list is filtered.
std::vector<const CalibrationPoint*> Calibration::TracksLeftByCleanUp(
    std::vector<const CalibrationPoint*> candidates) const {
  const IntegerIndex places = IndexViews();
  const auto inViews = [&](const CalibrationPoint& track) {
    return static_cast<std::uint32_t>(
        std::count_if(track.measurements.begin(), track.measurements.end(),
                      [&](const Measurement& m) { return places.Find(m.viewId).has_value(); }));
  };
  std::vector<std::uint32_t> measured(candidates.size());
  parallelFor(
      candidates.size(), [&](std::size_t i) { measured[i] = inViews(*candidates[i]); },
      kPointsPerBatch);
  bool anyDangling = false;
  for (std::size_t i = 0; i < candidates.size() && !anyDangling; ++i) {
    anyDangling = measured[i] != candidates[i]->measurements.size();
  }
  // As in `dropDanglingMeasurements`, tracks that were short from the start stay when nothing
  // dangles.
  if (!anyDangling) return candidates;
  std::size_t left = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Filters in place and keeps the order: `left` never passes `i`, so no candidate is
    // overwritten before it is read. Counts of 3, 1 and 2 keep the first and the third.
    if (measured[i] >= kLeastTrackMeasurements) candidates[left++] = candidates[i];
  }
  candidates.resize(left);
  candidates.shrink_to_fit();
  return candidates;
}

// Null when the view's group does not exist or has no camera model; otherwise the group still owns
// the result.
IntrinsicBase* Calibration::FindIntrinsic(const View& view) const {
  const auto group = intrinsicGroups.Find(view.groupId);
  return group == intrinsicGroups.end() ? nullptr : group->intrinsic.get();
}

void Calibration::CleanUp(bool* changed) {
  // Dropped groups are not reported through `changed`.
  dropUnusedGroups(intrinsicGroups, views);
  bool dropped = dropDanglingPairs(viewPairs, views);
  // `|=` evaluates its right side in any case, whereas `||` would skip the later steps once
  // something had been dropped.
  dropped |= dropDanglingMeasurements(controlTracks, views, kLeastTrackMeasurements);
  dropped |= dropDanglingMeasurements(tracks, views, kLeastTrackMeasurements);
  dropped |= dropDanglingMeasurements(controlPoints, views, kLeastControlPointMeasurements);
  if (changed) *changed = dropped;
}

void Calibration::Transform(const Similarity& similarity) {
  for (View& view : views) {
    // Depths are lengths, so only the scale applies to them, and it does so even for views without
    // a valid pose.
    view.nearDepth *= similarity.scale;
    view.medianDepth *= similarity.scale;
    view.farDepth *= similarity.scale;
    if (!view.HasValidPose()) continue;
    Pose& pose = view.pose->pose;
    // The transposed rotation undoes the turn given to the points, so each camera still sees them
    // in the same directions.
    pose = Pose(pose.rotation * similarity.rotation.transpose(), similarity.Apply(pose.origin));
  }
  for (auto* points : {&tracks, &controlTracks}) {
    for (CalibrationPoint& point : *points) point.position = similarity.Apply(point.position);
  }
}

boost::optional<Eigen::Vector3d> Calibration::TriangulateControlPoint(
    const CalibrationControlPoint& point, bool refine) const {
  MultiViewTriangulation triangulation;
  std::vector<ReprojectionObservation> observations;
  for (const Measurement& measurement : point.measurements) {
    const auto view = views.Find(measurement.viewId);
    // Measurements without a posed view or a camera model are passed over, so a point with many
    // measurements can still have too few views below.
    if (view == views.end() || !view->HasValidPose()) continue;
    const IntrinsicBase* intrinsic = FindIntrinsic(*view);
    if (!intrinsic) continue;
    const Pose& pose = view->pose->pose;
    triangulation.Add(CameraProjection(intrinsic->GetCalibrationMatrix(), pose),
                      intrinsic->UndistortPixel(measurement.pixel));
    // The linear solution takes undistorted pixels, while the refinement gets the pixel as
    // measured, along with the camera model.
    observations.push_back({intrinsic, pose, measurement.pixel});
  }
  if (!triangulation.HasEnoughViews()) return boost::none;

  Eigen::Vector3d position = triangulation.Compute(kLinearIterations);
  if (!position.allFinite()) return boost::none;
  // A refinement that fails or takes no step leaves the linear solution.
  if (refine) RefineTriangulatedPoint(observations, position, kRefinementIterations);
  return position;
}

}  // namespace quiltmere::core
