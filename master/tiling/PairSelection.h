#pragma once

#include <algorithm>
#include <set>

#include "core/camera/GraphCameras.h"
#include "master/tiling/PairScores.h"

// Each selection names views by their ids, in ascending order.

namespace quiltmere::master {

inline core::ViewPair orderedPair(std::int32_t id, std::int32_t other) {
  return std::minmax(id, other);
}

/// A pair's rank in a view is the place of its score among those of the view, from 1.
struct PairRules {
  /// A candidate is dropped when this many third views score higher with both of its views.
  int blockerLimit = 1;
  /// A pair of this rank or better in either view cannot be blocked.
  int strongRank = 1;
  /// A pair needs this rank or better in one of its views. A view that has this many pairs takes
  /// no further turn, and is not chosen by others.
  int candidateRank = 4;
};

/// Thins the scored pairs to a sparse, well-connected graph.
std::set<core::ViewPair> SelectPairs(const core::CameraViews& views, const PairScores& scores,
                                     const PairRules& rules = {});

/// Picks the pair that serves the tracks best, again and again, until they have `coverageFraction`
/// of what the best pair of each would give. For small blocks: it keeps a table of all pairs.
std::set<core::ViewPair> SelectCoveringPairs(const core::CameraViews& views,
                                             const std::vector<core::TrackPoint>& tracks,
                                             double coverageFraction);

/// For each view: itself, its best partner, and the third view whose lower score with the two is
/// highest. Ties go to the earliest view, even at a score of 0.
std::set<core::ViewTriplet> SelectTriplets(const core::CameraViews& views,
                                           const PairScores& scores);

}  // namespace quiltmere::master
