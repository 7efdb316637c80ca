#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/camera/Calibration.h"
#include "core/camera/SphereTree.h"
#include "foundation/IntegerIndex.h"
#include "foundation/Parallel.h"
#include "foundation/Statistics.h"

namespace quiltmere::core {
namespace {

/// The share of the points, at the near and at the far end, that may be outliers.
constexpr double kOutlierShare = 0.01;
constexpr double kNearDivisor = 1.5;
constexpr double kFarFactor = 1.1;

/// The part of the world that lands in one photo.
class FieldOfView {
 public:
  FieldOfView(const IntrinsicBase& intrinsic, const Pose& cameraFromWorld)
      : intrinsic_(intrinsic),
        cameraFromWorld_(cameraFromWorld),
        width_(intrinsic.GetImageWidth()),
        height_(intrinsic.GetImageHeight()),
        stretch_(GreatestStretch(cameraFromWorld.rotation)) {}

  void AppendDepthIfSeen(const Eigen::Vector3d& point, std::vector<double>& depths) const {
    const Eigen::Vector3d inCamera = cameraFromWorld_.Apply(point);
    if (inCamera.z() <= 0) return;
    const Eigen::Vector2d pixel = intrinsic_.Project(inCamera);
    if (pixel.x() >= 0 && pixel.x() < width_ && pixel.y() >= 0 && pixel.y() < height_) {
      depths.push_back(inCamera.z());
    }
  }

  /// True only if no point of the sphere is seen.
  bool Misses(const SphereTree::Sphere& sphere) const {
    const Eigen::Vector3d center = cameraFromWorld_.Apply(sphere.center);
    const double radius = sphere.radius * stretch_;
    const double nearest = center.z() - radius;
    const double farthest = center.z() + radius;
    if (farthest < 0) return true;

    const double offAxis = center.head<2>().norm();
    if (!(offAxis > radius)) return false;
    return intrinsic_.IsBlindBetween(
        (offAxis - radius) / farthest,
        nearest > 0 ? (offAxis + radius) / nearest : std::numeric_limits<double>::infinity());
  }

 private:
  /// At least the factor by which the matrix lengthens any vector: an imported one need not be a
  /// true rotation.
  static double GreatestStretch(const Eigen::Matrix3d& matrix) {
    constexpr double kRoundingMargin = 1.001;
    const Eigen::Matrix3d gram = matrix.transpose() * matrix;
    return kRoundingMargin * std::sqrt(gram.cwiseAbs().rowwise().sum().maxCoeff());
  }

  const IntrinsicBase& intrinsic_;
  const Pose& cameraFromWorld_;
  double width_;
  double height_;
  double stretch_;
};

using Tracks = std::vector<const CalibrationPoint*>;
using Points = std::vector<Eigen::Vector3d>;

/// Finds the tracks that have a measurement in one of some views: each view's tracks lie in one
/// run of a list, which costs four bytes for each view that measures a track.
class TracksByView {
 public:
  TracksByView(const Tracks& tracks, const std::vector<View*>& views) : tracks_(tracks) {
    std::vector<std::pair<std::int64_t, int>> places;
    places.reserve(views.size());
    for (std::size_t place = 0; place < views.size(); ++place) {
      places.emplace_back(views[place]->id, static_cast<int>(place));
    }
    const IntegerIndex index(places);

    starts_.assign(views.size() + 1, 0);
    ForEachMeasuredTrack(index, [&](std::size_t place, std::uint32_t) { ++starts_[place + 1]; });
    std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    tracksOfViews_.resize(starts_.back());
    std::vector<std::size_t> next(starts_.begin(), starts_.end() - 1);
    ForEachMeasuredTrack(index, [&](std::size_t place, std::uint32_t track) {
      tracksOfViews_[next[place]++] = track;
    });
  }

  /// Of the view at `place` in the list that was given.
  Points PositionsIn(std::size_t place) const {
    Points positions;
    positions.reserve(starts_[place + 1] - starts_[place]);
    for (std::size_t i = starts_[place]; i < starts_[place + 1]; ++i) {
      positions.push_back(tracks_[tracksOfViews_[i]]->position);
    }
    return positions;
  }

 private:
  /// Calls `visit(place, track)` once for each track and each view that measures it, however often
  /// the view does, in the order of the tracks.
  template <class Visit>
  void ForEachMeasuredTrack(const IntegerIndex& index, const Visit& visit) const {
    constexpr auto kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> lastTrack(starts_.size() - 1, kNone);
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
      const auto track = static_cast<std::uint32_t>(i);
      for (const Measurement& measurement : tracks_[i]->measurements) {
        const auto place = index.Find(measurement.viewId);
        if (!place || lastTrack[*place] == track) continue;
        lastTrack[*place] = track;
        visit(static_cast<std::size_t>(*place), track);
      }
    }
  }

  const Tracks& tracks_;
  std::vector<std::size_t> starts_;
  std::vector<std::uint32_t> tracksOfViews_;
};

Points finitePositions(const Tracks& tracks) {
  constexpr std::size_t kTracksPerBatch = 65536;
  Points positions(tracks.size());
  parallelFor(
      tracks.size(), [&](std::size_t i) { positions[i] = tracks[i]->position; }, kTracksPerBatch);
  positions.erase(std::remove_if(positions.begin(), positions.end(),
                                 [](const Eigen::Vector3d& point) { return !point.allFinite(); }),
                  positions.end());
  return positions;
}

void setDepthRange(View& view, const FieldOfView& field, const Points& ownPoints,
                   const SphereTree& allTracks) {
  std::vector<double> own;
  for (const Eigen::Vector3d& point : ownPoints) field.AppendDepthIfSeen(point, own);
  if (own.empty()) return;

  // Tracks that only other views measured count for the near depth: they may hide the scene.
  std::vector<double> all;
  allTracks.ForEachPoint(
      [&](const SphereTree::Sphere& sphere) { return field.Misses(sphere); },
      [&](const Eigen::Vector3d& point) { field.AppendDepthIfSeen(point, all); });

  const double nearestOwn = *std::min_element(own.begin(), own.end());
  view.nearDepth =
      std::min(quantile(all.begin(), all.end(), kOutlierShare), nearestOwn) / kNearDivisor;
  view.medianDepth = median(own.begin(), own.end());
  view.farDepth = quantile(own.begin(), own.end(), 1 - kOutlierShare) * kFarFactor;
}

}  // namespace

void Calibration::ComputeViewDepthRanges() {
  Tracks own(tracks.size());
  std::transform(tracks.begin(), tracks.end(), own.begin(),
                 [](const auto& track) { return &track; });
  ComputeViewDepthRanges(own);
}

void Calibration::ComputeViewDepthRanges(const std::vector<const CalibrationPoint*>& tracks) {
  std::vector<View*> pending;
  for (View& view : views) {
    if (view.farDepth != 0) continue;
    view.nearDepth = view.medianDepth = 0;
    if (view.HasValidPose() && FindIntrinsic(view)) pending.push_back(&view);
  }
  if (pending.empty()) return;

  const TracksByView ownTracks(tracks, pending);
  const SphereTree allTracks(finitePositions(tracks));
  parallelFor(pending.size(), [&](std::size_t i) {
    View& view = *pending[i];
    setDepthRange(view, FieldOfView(*FindIntrinsic(view), view.pose->pose),
                  ownTracks.PositionsIn(i), allTracks);
  });
}

}  // namespace quiltmere::core
