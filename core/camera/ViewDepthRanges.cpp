#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/camera/Calibration.h"
#include "core/camera/SphereTree.h"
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

/// Finds the tracks that have a measurement in a view.
class TracksByView {
 public:
  explicit TracksByView(const Tracks& tracks) : tracks_(tracks) {
    parallelFor(shares_.size(), [this](std::size_t share) { IndexShare(share); });
  }

  /// Each track counts once, however often the view measures it.
  Points PositionsIn(const View& view) const {
    Points positions;
    for (const auto& share : shares_) {
      const auto entry = share.find(view.id);
      if (entry == share.end()) continue;
      for (const std::uint32_t track : entry->second) positions.push_back(tracks_[track]->position);
    }
    return positions;
  }

 private:
  /// The tracks are indexed in this many runs, which threads can take at the same time.
  static constexpr std::size_t kShareCount = 16;

  void IndexShare(std::size_t share) {
    const std::size_t last = tracks_.size() * (share + 1) / kShareCount;
    for (std::size_t track = tracks_.size() * share / kShareCount; track < last; ++track) {
      for (const Measurement& measurement : tracks_[track]->measurements) {
        std::vector<std::uint32_t>& list = shares_[share][measurement.viewId];
        if (list.empty() || list.back() != track) list.push_back(static_cast<std::uint32_t>(track));
      }
    }
  }

  const Tracks& tracks_;
  std::array<std::unordered_map<std::int32_t, std::vector<std::uint32_t>>, kShareCount> shares_;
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

  const TracksByView ownTracks(tracks);
  const SphereTree allTracks(finitePositions(tracks));
  parallelFor(pending.size(), [&](std::size_t i) {
    View& view = *pending[i];
    setDepthRange(view, FieldOfView(*FindIntrinsic(view), view.pose->pose),
                  ownTracks.PositionsIn(view), allTracks);
  });
}

}  // namespace quiltmere::core
