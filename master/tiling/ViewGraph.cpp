#include "master/tiling/ViewGraph.h"

#include "core/camera/TrackClustering.h"
#include "foundation/text/Log.h"
#include "master/tiling/PairSelection.h"

namespace quiltmere::master {
namespace {

using core::TrackPoint;
using Pairs = std::set<core::ViewPair>;

/// Tracks within this many pixels of each other count once, so that rich texture does not
/// outweigh the rest of a photo.
constexpr float kSamplingPixels = 8;
/// The angles, in degrees, from which two rays get the full score.
constexpr double kNarrowAngle = 3;
constexpr double kWideAngle = 6;

/// A block of fewer views gets further pairs when more than a share of its tracks have none. The
/// fewer its views, the closer to the highest coverage it comes.
constexpr std::size_t kSmallBlockViews = 100;
constexpr double kToleratedUncoveredShare = 0.03;
constexpr double kHighestCoverage = 0.9;

void logStep(const char* text) { logToClog(LogLevel::Info, text); }

bool isCovered(const TrackPoint& track, const Pairs& pairs) {
  const auto& ids = track.observations;
  for (auto id = ids.begin(); id != ids.end(); ++id) {
    const auto pairsWithId = [&](std::int32_t other) {
      return pairs.count(orderedPair(*id, other));
    };
    if (std::any_of(id + 1, ids.end(), pairsWithId)) return true;
  }
  return false;
}

void addCoveringPairs(const core::CameraViews& views, const std::vector<const TrackPoint*>& tracks,
                      Pairs& pairs) {
  if (views.size() >= kSmallBlockViews) return;
  std::vector<TrackPoint> uncovered;
  for (const TrackPoint* track : tracks) {
    if (!isCovered(*track, pairs)) uncovered.push_back(*track);
  }
  if (uncovered.size() <= kToleratedUncoveredShare * tracks.size()) return;
  const double coverage = (kSmallBlockViews - views.size()) * kHighestCoverage / kSmallBlockViews;
  pairs.merge(SelectCoveringPairs(views, uncovered, coverage));
}

/// Those whose three views the pairs join.
std::set<core::ViewTriplet> keepConnected(const std::set<core::ViewTriplet>& triplets,
                                          const Pairs& pairs) {
  std::set<core::ViewTriplet> connected;
  for (const auto& [a, b, c] : triplets) {
    if (pairs.count({a, b}) + pairs.count({b, c}) + pairs.count({a, c}) >= 2) {
      connected.emplace(a, b, c);
    }
  }
  return connected;
}

}  // namespace

core::GraphCameras createPairs(const core::CameraViews& views, std::vector<TrackPoint>& tracks) {
  core::computeTrackNormals(tracks, views, kSamplingPixels);
  logStep("compute normal end");
  for (TrackPoint& track : tracks) track.precision = track.sampling;
  const core::TrackClusters clusters = core::clusterTracksInPlace(tracks);
  logStep("tracks Cluster end");

  core::GraphCameras graph;
  const Sightings sightings(views, clusters.clusters);
  PairScores scores = ComputePairScores(sightings, kWideAngle);
  logStep("Compute PairScores1 end");
  graph.extraViewPairs = SelectPairs(views, scores);
  logStep("Compute SelectPairs1 end");

  scores = ComputePairScores(sightings, kNarrowAngle);
  logStep("Compute PairScores2 end");
  graph.viewPairs = SelectPairs(views, scores);
  logStep("Compute SelectPairs2 end");
  addCoveringPairs(views, clusters.clusters, graph.viewPairs);

  graph.viewTriplets = keepConnected(SelectTriplets(views, scores), graph.viewPairs);
  logStep("Compute SelectPairs3 end");
  return graph;
}

}  // namespace quiltmere::master
