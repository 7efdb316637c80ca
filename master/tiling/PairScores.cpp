/*
 * Scores pairs of views by the angles at which their rays meet in shared tracks. Sightings indexes
 * which views see which track, and ComputePairScores uses it twice: first for the best score of
 * each track, then to add up one row of partners per view. Views and tracks are named by position
 * throughout, and rows are sorted because PairScores::Get searches them by halving.
 */
#include "master/tiling/PairScores.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "core/camera/ViewPositions.h"
#include "core/geodesy/Angles.h"
#include "foundation/Parallel.h"
#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

constexpr double kCos2Of45Degrees = 0.5;

std::vector<PairScores::Partner> scorePartners(const Sightings& sightings, int view,
                                               const std::vector<double>& bestOfTrack,
                                               double cos2Limit) {
  // The map's ascending keys give the row the order that PairScores::Get depends on.
  std::map<int, double> sums;
  for (const std::uint32_t track : sightings.GetTracksOf(view)) {
    // Such a track favours no pair, and would divide by zero below.
    if (bestOfTrack[track] == 0) continue;
    sightings.ForEachView(track, [&](int other) {
      if (other == view) return;
      // If the track's best pair scores 0.8 and this one 0.4, the track adds 0.5.
      sums[other] += sightings.Score(track, view, other, cos2Limit) / bestOfTrack[track];
    });
  }
  std::vector<PairScores::Partner> partners;
  for (const auto& [other, sum] : sums) {
    // Tested after the conversion, so a sum too small for a float is not stored as 0.
    if (const auto score = static_cast<float>(sum); score > 0) partners.push_back({other, score});
  }
  return partners;
}

}  // namespace

double pairAngleScore(const Eigen::Vector3d& point, const Eigen::Vector3d& centre1,
                      const Eigen::Vector3d& centre2, double cos2Limit) {
  const Eigen::Vector3d ray1 = point - centre1;
  const Eigen::Vector3d ray2 = point - centre2;
  const double dot = ray1.dot(ray2);
  // Angles from 90 degrees on end here, as does a point that lies in a camera centre, whose ray
  // has no length to divide by. Written this way round, the test catches NaN too.
  if (!(dot > 0)) return 0;
  // Rounding can take parallel rays above 1.
  const double cos2 = std::min(1.0, dot * dot / (ray1.squaredNorm() * ray2.squaredNorm()));
  // This is the sine of the angle over the sine of the limit: with a limit of 6 degrees, 3 degrees
  // give about 0.5. At a limit of 0 degrees the branch is never entered, so it cannot divide by
  // zero.
  if (cos2 > cos2Limit) return std::sqrt((1 - cos2) / (1 - cos2Limit));
  // 30 degrees give 0.75 / 0.5, capped at 1, and 60 degrees give 0.25 / 0.5 = 0.5.
  return std::min(1.0, cos2 / kCos2Of45Degrees);
}

double squaredCosine(double degrees) { return std::pow(std::cos(core::toRadians(degrees)), 2); }

float PairScores::Get(int view, int other) const {
  const std::vector<Partner>& row = partners[view];
  const auto found = std::partition_point(
      row.begin(), row.end(), [&](const Partner& partner) { return partner.view < other; });
  // Pairs that are not stored score 0, and so does a view with itself.
  return found != row.end() && found->view == other ? found->score : 0;
}

Sightings::Sightings(const core::CameraViews& views,
                     const std::vector<const core::TrackPoint*>& tracks)
    : positions_(tracks.size()), starts_(tracks.size() + 1), tracksOfView_(views.size()) {
  for (const core::CameraView& view : views) centres_.push_back(view.projection.cameraCenter);
  const core::ViewPositions positions(views);
  // The tracks may lie anywhere in memory: they are gathered on all threads, and then read in
  // order.
  parallelFor(
      tracks.size(),
      [&](std::size_t track) {
        positions_[track] = tracks[track]->position;
        std::size_t known = 0;
        positions.ForEach(tracks[track]->observations, [&](int, const auto&) { ++known; });
        // Stored one place further on, so that the running sum yields the starts: counts of 2, 3
        // and 1 turn 0, 2, 3, 1 into 0, 2, 5, 6.
        starts_[track + 1] = known;
      },
      core::kTrackGrain);
  std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
  observers_.resize(starts_.back());
  parallelFor(
      tracks.size(),
      [&](std::size_t track) {
        // This pass must visit the same observations as the counting pass, or a track would write
        // into the range of the next.
        std::size_t next = starts_[track];
        positions.ForEach(tracks[track]->observations,
                          [&](int view, const auto&) { observers_[next++] = view; });
      },
      core::kTrackGrain);
  // Runs on one thread, because many tracks append to the same view's list. The lists come out in
  // ascending order.
  for (std::uint32_t track = 0; track < tracks.size(); ++track) {
    ForEachView(track, [&](int view) { tracksOfView_[view].push_back(track); });
  }
}

double Sightings::BestScore(std::size_t track, double cos2Limit) const {
  // Stays 0 for a track with fewer than two known views.
  double best = 0;
  ForEachPair(track, cos2Limit, [&](int, int, double score) { best = std::max(best, score); });
  return best;
}

PairScores ComputePairScores(const Sightings& sightings, double angleDegrees) {
  const double cos2Limit = squaredCosine(angleDegrees);
  std::vector<double> bestOfTrack(sightings.GetTrackCount());
  parallelFor(
      bestOfTrack.size(),
      [&](std::size_t track) { bestOfTrack[track] = sightings.BestScore(track, cos2Limit); },
      core::kTrackGrain);

  // Each pair is summed twice, once for either view, so that one thread adds up a whole row, in the
  // order of the tracks.
  logDebug("merge");
  PairScores scores;
  // Sized beforehand, so that each thread can fill its own row without a lock.
  scores.partners.resize(sightings.GetViewCount());
  parallelFor(scores.partners.size(), [&](std::size_t view) {
    scores.partners[view] =
        scorePartners(sightings, static_cast<int>(view), bestOfTrack, cos2Limit);
  });
  return scores;
}

}  // namespace quiltmere::master
