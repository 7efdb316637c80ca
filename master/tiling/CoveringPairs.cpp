/*
 * Chooses pairs of views greedily, so that few pairs give most tracks a good angle. GainTable
 * holds what each pair would still add, and SelectCoveringPairs takes the largest gain in turn
 * until the total is high enough. The gains are always relative to the scores in reached_, so the
 * two must change together.
 */
#include "master/tiling/PairSelection.h"

namespace quiltmere::master {
namespace {

// In degrees. Rays that meet at this angle, or at up to 45 degrees, score 1.
constexpr double kCoveringAngle = 6;

/// What each pair of views would add to the scores that the tracks have from the pairs taken.
class GainTable {
 public:
  struct Entry {
    int view = 0;
    int other = 0;
    double gain = 0;
  };

  explicit GainTable(const Sightings& sightings)
      : sightings_(sightings),
        gains_(Eigen::MatrixXd::Zero(sightings.GetViewCount(), sightings.GetViewCount())),
        reached_(sightings.GetTrackCount()) {
    // No track has reached any score yet, so a pair's first gain is the plain sum of its scores.
    for (std::size_t track = 0; track < reached_.size(); ++track) {
      attainable_ += sightings.BestScore(track, cos2Limit_);
      sightings.ForEachPair(track, cos2Limit_,
                            [&](int view, int other, double score) { Gain(view, other) += score; });
    }
  }

  /// The sum of the best score of each track.
  double GetAttainable() const { return attainable_; }

  /// The first pair with the largest gain; that is 0 when no pair adds anything.
  Entry FindBest() const {
    Entry best;
    for (int view = 0; view < gains_.rows(); ++view) {
      for (int other = view + 1; other < gains_.cols(); ++other) {
        // The strict comparison also passes over gains that rounding has left just below 0.
        if (gains_(view, other) > best.gain) best = {view, other, gains_(view, other)};
      }
    }
    return best;
  }

  void Take(const Entry& pair) {
    // Raise then takes the pair's own gain off again, which leaves it at 0 or below. Without this
    // reset, a remainder from rounding could bring the same pair back repeatedly.
    Gain(pair.view, pair.other) = 0;
    for (const std::uint32_t track : sightings_.GetTracksOf(pair.view)) {
      sightings_.ForEachView(track, [&](int other) {
        if (other == pair.other)
          Raise(track, sightings_.Score(track, pair.view, other, cos2Limit_));
      });
    }
  }

 private:
  // Only the half above the diagonal is used, so (5, 2) and (2, 5) share one entry.
  double& Gain(int view, int other) { return gains_(std::min(view, other), std::max(view, other)); }

  void Raise(std::size_t track, double newScore) {
    const double oldScore = reached_[track];
    if (newScore <= oldScore) return;
    sightings_.ForEachPair(track, cos2Limit_, [&](int view, int other, double score) {
      // When a track rises from 0.4 to 0.7, a pair that scores 0.9 on it has 0.2 left to add
      // instead of 0.5, and one that scores 0.6 has nothing left.
      Gain(view, other) -= std::max(0.0, score - oldScore);
      Gain(view, other) += std::max(0.0, score - newScore);
    });
    reached_[track] = newScore;
  }

  const Sightings& sightings_;
  const double cos2Limit_ = squaredCosine(kCoveringAngle);
  Eigen::MatrixXd gains_;
  // For each track, the best score among the pairs taken so far.
  std::vector<double> reached_;
  double attainable_ = 0;
};

}  // namespace

std::set<core::ViewPair> SelectCoveringPairs(const core::CameraViews& views,
                                             const std::vector<core::TrackPoint>& tracks,
                                             double coverageFraction) {
  std::vector<const core::TrackPoint*> pointers;
  pointers.reserve(tracks.size());
  for (const core::TrackPoint& track : tracks) pointers.push_back(&track);
  const Sightings sightings(views, pointers);
  GainTable table(sightings);
  std::set<core::ViewPair> pairs;
  // Every turn scans the whole table, about 500,000 pairs for 1000 views.
  for (double total = 0; total < table.GetAttainable() * coverageFraction;) {
    const GainTable::Entry best = table.FindBest();
    // Rounding can keep the total just short of a fraction of 1, so running out of gains must end
    // the loop too.
    if (best.gain == 0) break;
    table.Take(best);
    pairs.insert(orderedPair(views.elements()[best.view].id, views.elements()[best.other].id));
    total += best.gain;
  }
  return pairs;
}

}  // namespace quiltmere::master
