/*
 * Fills in missing directions and sampling distances of tracks, and thins a track cloud by merging
 * tracks that lie within their smallest sampling distance. Clustering packs the tracks into one
 * array of small records and parts it in place until each range is one cluster. Ranges of several
 * tracks are then merged in parallel, while a track alone is only pointed to. Ranges are bare
 * pointers into that array, so it must not grow once the splitting begins. Sampling distances
 * belong in place beforehand: a track with 0 merges only with tracks at exactly its position.
 */
#include "core/camera/TrackClustering.h"

#include <algorithm>

#include <quiltmereSDK/BoundingBox.h>

#include "core/camera/ViewPositions.h"
#include "foundation/Parallel.h"

namespace quiltmere::core {
namespace {

void computeTrackNormal(TrackPoint& track, const ViewPositions& views, float factor) {
  const bool hasNormal = track.normal != Eigen::Vector3f::Zero();
  if (hasNormal && track.sampling != 0) return;

  Eigen::Vector3d directionSum = Eigen::Vector3d::Zero();
  double pixelsPerUnit = 0;
  views.ForEach(track.observations, [&](int, const CameraView& view) {
    const CameraProjection& camera = view.projection;
    directionSum += (track.position - camera.cameraCenter).normalized();
    // A view that the track lies behind gives a negative quotient, which the maximum drops because
    // it starts at 0. With a focal length of 2000 pixels and a depth of 10, a unit spans 200
    // pixels, so a factor of 2 gives a sampling of 0.01.
    const double depth = camera.M.row(2).dot(track.position) + camera.p4.z();
    pixelsPerUnit = std::max(pixelsPerUnit, std::max(camera.K(0, 0), camera.K(1, 1)) / depth);
  });
  // Dividing by 0 below would make the sampling infinite.
  if (pixelsPerUnit == 0) return;
  if (!hasNormal) track.normal = directionSum.normalized().cast<float>();
  if (track.sampling == 0) track.sampling = static_cast<float>(factor / pixelsPerUnit);
}

/// What the splitting reads of a track, packed so that it runs through memory in order.
struct Member {
  Eigen::Vector3d position;
  float sampling;
  // The index among the caller's tracks. Partitioning shuffles the members, so this is the only
  // way back.
  std::uint32_t track;
};

// A half-open run of members that is never empty: the functions below read its first member
// unasked.
struct Range {
  Member* begin() const { return first; }
  Member* end() const { return last; }

  Member* first;
  Member* last;
};

float smallestSampling(const Range& range) {
  float smallest = range.first->sampling;
  for (const Member& member : range) smallest = std::min(smallest, member.sampling);
  return smallest;
}

/// Parts the range across the middle of its longest side, and gives the start of the lower part.
/// Null when the range is one cluster.
Member* split(const Range& range) {
  quiltmereSDK::BoundingBox3D box(range.first->position, range.first->position);
  for (const Member& member : range) {
    box.min = box.min.cwiseMin(member.position);
    box.max = box.max.cwiseMax(member.position);
  }
  int axis = 0;
  // A single member has a box without extent, so it ends here even with a sampling of 0.
  if ((box.max - box.min).maxCoeff(&axis) <= smallestSampling(range)) return nullptr;

  const double middle = box.GetCenter()[axis];
  // The upper part comes first, and a member exactly on the middle goes to the lower. Positions 0,
  // 1 and 4 have the middle 2, so 4 moves to the front and the result points at the two others.
  Member* lower = std::partition(range.first, range.last, [&](const Member& member) {
    return member.position[axis] > middle;
  });
  // Tracks that coincide to the last bit cannot be parted, however small their sampling.
  return lower == range.first || lower == range.last ? nullptr : lower;
}

TrackPoint mergeTracks(const Range& range, const std::vector<TrackPoint>& tracks) {
  if (range.last - range.first == 1) return tracks[range.first->track];
  // One precision of 0 would give an infinite share, so then all tracks count alike. Otherwise
  // precisions of 0.01 and 0.04 give shares of 100 and 25, and the merged precision is 2 / 125 =
  // 0.016.
  const bool allHavePrecision = std::all_of(range.first, range.last, [&](const Member& member) {
    return tracks[member.track].precision > 0;
  });

  TrackPoint merged;
  // The default is 1, which would be counted on top of the sum.
  merged.weight = 0;
  double shares = 0;
  double precisionSum = 0;
  for (const Member& member : range) {
    const TrackPoint& track = tracks[member.track];
    const double share = allHavePrecision ? 1.0 / track.precision : 1.0;
    shares += share;
    precisionSum += share * track.precision;
    merged.position += share * track.position;
    merged.normal += static_cast<float>(share) * track.normal;
    merged.weight += track.weight;
    merged.observations.insert(merged.observations.end(), track.observations.begin(),
                               track.observations.end());
  }
  merged.position /= shares;
  merged.normal.normalize();
  merged.precision = static_cast<float>(precisionSum / shares);
  merged.sampling = smallestSampling(range);

  auto& ids = merged.observations;
  // Merged tracks may share views, and `unique` drops only neighbours that are equal.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return merged;
}

// Works off a stack instead of recursing. A split reorders members only within its own range, so
// clusters already found stay valid.
std::vector<Range> findClusters(const Range& whole) {
  std::vector<Range> clusters;
  std::vector<Range> pending = {whole};
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    if (Member* lower = split(range)) {
      pending.push_back({range.first, lower});
      pending.push_back({lower, range.last});
    } else {
      clusters.push_back(range);
    }
  }
  return clusters;
}

}  // namespace

void computeTrackNormals(std::vector<TrackPoint>& tracks, const CameraViews& views, float factor) {
  const ViewPositions positions(views);
  parallelFor(
      tracks.size(),
      [&](std::size_t index) { computeTrackNormal(tracks[index], positions, factor); },
      kTrackGrain);
}

TrackClusters clusterTracksInPlace(const std::vector<TrackPoint>& tracks) {
  TrackClusters result;
  if (tracks.empty()) return result;
  std::vector<Member> members;
  members.reserve(tracks.size());
  for (const TrackPoint& track : tracks) {
    members.push_back({track.position, track.sampling, static_cast<std::uint32_t>(members.size())});
  }

  const std::vector<Range> clusters =
      findClusters({members.data(), members.data() + members.size()});
  std::vector<const Range*> groups;
  for (const Range& range : clusters) {
    if (range.last - range.first > 1) groups.push_back(&range);
  }
  // Sized in full before the loop, so that each task writes its own slot and the pointers taken
  // below stay good.
  result.merged.resize(groups.size());
  parallelFor(
      groups.size(),
      [&](std::size_t index) { result.merged[index] = mergeTracks(*groups[index], tracks); },
      kTrackGrain);

  result.clusters.reserve(clusters.size());
  const TrackPoint* nextMerged = result.merged.data();
  // Runs in the same order as the grouping above, so the merged tracks can be handed out one by
  // one. Ranges of 1, 3, 1 and 2 members give a track, merged[0], a track and merged[1].
  for (const Range& range : clusters) {
    const bool alone = range.last - range.first == 1;
    result.clusters.push_back(alone ? &tracks[range.first->track] : nextMerged++);
  }
  return result;
}

std::vector<TrackPoint> clusterTracks(const std::vector<TrackPoint>& tracks) {
  const TrackClusters clusters = clusterTracksInPlace(tracks);
  std::vector<TrackPoint> copies;
  copies.reserve(clusters.clusters.size());
  for (const TrackPoint* cluster : clusters.clusters) copies.push_back(*cluster);
  return copies;
}

}  // namespace quiltmere::core
