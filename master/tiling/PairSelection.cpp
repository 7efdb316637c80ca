/*
 * Reduces the table of pair scores to the pairs and triplets of views worth using. SelectPairs
 * judges each pair by its rank in both views and by third views that connect the two better, while
 * SelectTriplets builds one triplet around each view. Both work with positions and turn them into
 * ids only when they store a result.
 */
#include "master/tiling/PairSelection.h"

#include <array>
#include <functional>
#include <limits>

#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

using Partner = PairScores::Partner;

/// For each view, the score that has this rank in it.
std::vector<float> scoresAtRank(const PairScores& scores, int rank) {
  // With a rank below 1 the thresholds stay at the largest float, which ordinary scores do not
  // reach.
  std::vector<float> thresholds(scores.partners.size(), std::numeric_limits<float>::max());
  if (rank < 1) return thresholds;
  std::vector<float> row;
  for (std::size_t view = 0; view < thresholds.size(); ++view) {
    row.clear();
    for (const Partner& partner : scores.partners[view]) row.push_back(partner.score);
    // A view with fewer partners than the rank gets a threshold of 0, which all its partners meet.
    row.resize(std::max<std::size_t>(row.size(), rank), 0);
    // Only the element at this rank needs its place, so no full sort is done. Scores of 9, 7, 7
    // and 2 give 7 at rank 3.
    std::nth_element(row.begin(), row.begin() + rank - 1, row.end(), std::greater<>());
    thresholds[view] = row[rank - 1];
  }
  return thresholds;
}

int countBlockers(const PairScores& scores, int view, const Partner& candidate) {
  const std::vector<Partner>& thirds = scores.partners[view];
  return static_cast<int>(std::count_if(thirds.begin(), thirds.end(), [&](const Partner& third) {
    // If the candidate scores 3, a third view with 5 and 4 blocks it. The candidate never counts
    // against itself, since its score is not above its own.
    return third.score > candidate.score &&
           scores.Get(candidate.view, third.view) > candidate.score;
  }));
}

/// The partner of `view`, other than `excluded`, that `rate` puts highest. When it puts none above
/// 0, the earliest view that is neither of the two.
template <class Rate>
int findBestPartner(const PairScores& scores, int view, int excluded, const Rate& rate) {
  // The search for a default steps over at most two views, so the caller must make sure that
  // another one exists.
  Partner best{0, 0};
  while (best.view == view || best.view == excluded) ++best.view;
  for (const Partner& partner : scores.partners[view]) {
    if (partner.view == excluded) continue;
    if (const float rating = rate(partner); rating > best.score) best = {partner.view, rating};
  }
  return best.view;
}

}  // namespace

std::set<core::ViewPair> SelectPairs(const core::CameraViews& views, const PairScores& scores,
                                     const PairRules& rules) {
  const int viewCount = scores.GetViewCount();
  // In a block of 3 views a rank of 4 becomes 2, the number of partners that a view can have.
  const int pairLimit = std::min(viewCount - 1, rules.candidateRank);
  const auto strong = scoresAtRank(scores, std::min(viewCount - 1, rules.strongRank));
  const auto candidate = scoresAtRank(scores, pairLimit);
  const auto qualifies = [&](int view, const Partner& partner) {
    // The lower threshold decides, so a good rank in one of the two views is enough: a score of 3
    // passes thresholds of 5 and 2.
    if (partner.score < std::min(candidate[view], candidate[partner.view])) return false;
    const bool isStrong = partner.score >= std::min(strong[view], strong[partner.view]);
    return (isStrong ? 0 : countBlockers(scores, view, partner)) < rules.blockerLimit;
  };

  std::set<core::ViewPair> pairs;
  std::vector<int> pairCounts(viewCount);
  for (int view = 0; view < viewCount; ++view) {
    if (pairCounts[view] >= pairLimit) continue;
    for (const Partner& partner : scores.partners[view]) {
      // Pairs with earlier views were judged in those views' turns. The view's own count is tested
      // only before its turn, so it can end above the limit.
      if (partner.view < view || pairCounts[partner.view] >= pairLimit) continue;
      if (!qualifies(view, partner)) continue;
      ++pairCounts[view];
      ++pairCounts[partner.view];
      pairs.insert(orderedPair(views.elements()[view].id, views.elements()[partner.view].id));
    }
  }
  logDebug("Merge");
  return pairs;
}

std::set<core::ViewTriplet> SelectTriplets(const core::CameraViews& views,
                                           const PairScores& scores) {
  std::set<core::ViewTriplet> triplets;
  if (scores.GetViewCount() < 3) return triplets;
  const auto idOf = [&](int view) { return views.elements()[view].id; };
  for (int view = 0; view < scores.GetViewCount(); ++view) {
    const int second =
        findBestPartner(scores, view, view, [](const Partner& partner) { return partner.score; });
    const int third = findBestPartner(scores, view, second, [&](const Partner& partner) {
      // The weaker link counts: scores of 8 and 1 rate 1, and lose to scores of 4 and 3.
      return std::min(partner.score, scores.Get(second, partner.view));
    });
    std::array ids = {idOf(view), idOf(second), idOf(third)};
    // Sorted ids let the set merge a triplet found from several views, so there may be fewer
    // triplets than views.
    std::sort(ids.begin(), ids.end());
    triplets.emplace(ids[0], ids[1], ids[2]);
  }
  logDebug("merge");
  return triplets;
}

}  // namespace quiltmere::master
