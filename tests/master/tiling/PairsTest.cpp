/*
 * Checks how image pairs and triplets are chosen from the tracks that views share. The reference
 * functions work on a full table of scores between all views and follow the selection rules
 * directly, and the sparse selection must give the same sets. The table is indexed by view id, so
 * ids have to run from 0 without gaps, as viewsAt numbers them. Further tests pin down the angle
 * score, the covering of tracks by pairs, and the normals and merging of tracks with small cases
 * worked out by hand.
 */
#include <random>

#include <gmock/gmock.h>

#include "core/camera/CalibrationViews.h"
#include "core/camera/TrackClustering.h"
#include "core/geodesy/Angles.h"
#include "master/tiling/PairSelection.h"
#include "master/tiling/ViewGraph.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::master {
namespace {

using core::TrackPoint;
using testing::ElementsAre;
using Pairs = std::set<core::ViewPair>;

/// Looking up the z axis from the x axis, with a focal length of 1 and their positions as ids.
core::CameraViews viewsAt(const std::vector<double>& xs) {
  core::CameraViews views;
  for (const double x : xs) {
    core::CameraView view;
    view.id = static_cast<int>(views.size());
    view.projection = core::CameraProjection(core::Pose(Eigen::Matrix3d::Identity(), {x, 0, 0}));
    views.Insert(view);
  }
  return views;
}

TrackPoint trackAt(const Eigen::Vector3d& position, const std::vector<int>& views) {
  TrackPoint track;
  track.position = position;
  track.observations = views;
  return track;
}

// The selections by their definitions, on the table of all pairs.

Pairs selectFromTable(const Eigen::MatrixXf& s, const PairRules& rules) {
  const int n = static_cast<int>(s.rows());
  const int limit = std::min(n - 1, rules.candidateRank);
  // Gives the score at a rank counted from 1, where the largest is 1. Ties take a rank each, and a
  // rank beyond n - 1 is cut to that.
  const auto ranked = [&](int i, int rank) {
    Eigen::VectorXf row = s.row(i);
    std::sort(row.begin(), row.end(), std::greater<>());
    return row[std::min(n - 1, rank) - 1];
  };
  Pairs pairs;
  std::vector<int> counts(n);
  for (int i = 0; i < n; ++i) {
    // The count of the first view is tested only here, before its row, so it may pass the limit
    // within the row; that of the second view is tested at each pair.
    if (counts[i] >= limit) continue;
    for (int j = i + 1; j < n; ++j) {
      const float u = s(i, j);
      if (counts[j] >= limit || u == 0 || (u < ranked(i, limit) && u < ranked(j, limit))) continue;
      const bool strong = u >= ranked(i, rules.strongRank) || u >= ranked(j, rules.strongRank);
      // A blocker is a third view that scores better with both views than they do with each other.
      // A strong pair is kept however many there are.
      const auto blockers = (s.row(i).array() > u && s.row(j).array() > u).count();
      if (!strong && blockers >= rules.blockerLimit) continue;
      ++counts[i];
      ++counts[j];
      pairs.emplace(i, j);
    }
  }
  return pairs;
}

std::set<core::ViewTriplet> tripletsFromTable(Eigen::MatrixXf s) {
  // A value below every score keeps a view from choosing itself, even when all its scores are 0.
  // It also keeps the first two views out of the choice of the third. The table is passed by value
  // because of this change.
  s.diagonal().setConstant(-1);
  const auto firstLargest = [](const Eigen::VectorXf& row) {
    return static_cast<int>(std::max_element(row.begin(), row.end()) - row.begin());
  };
  std::set<core::ViewTriplet> triplets;
  for (int i = 0; i < s.rows() && s.rows() > 2; ++i) {
    const int best = firstLargest(s.col(i));
    // The third view is the one whose weaker link to the other two is the strongest. Ties go to
    // the lowest id, and sorting makes equal triplets found from different views fall together in
    // the set.
    std::array ids = {i, best, firstLargest(s.col(i).cwiseMin(s.col(best)))};
    std::sort(ids.begin(), ids.end());
    triplets.emplace(ids[0], ids[1], ids[2]);
  }
  return triplets;
}

Eigen::MatrixXf scoreTable(const core::CameraViews& views, const std::vector<TrackPoint>& tracks,
                           double degrees) {
  Eigen::MatrixXd table = Eigen::MatrixXd::Zero(views.size(), views.size());
  for (const TrackPoint& track : tracks) {
    Eigen::MatrixXd own = 0 * table;
    for (const int a : track.observations) {
      for (const int b : track.observations) {
        if (a == b) continue;
        own(a, b) = pairAngleScore(track.position, views[a].projection.cameraCenter,
                                   views[b].projection.cameraCenter, squaredCosine(degrees));
      }
    }
    // Each track is scaled so that its best pair gets 1, which keeps tracks with many good angles
    // from outweighing the others. A track whose pairs all score 0 is left out, since scaling it
    // would divide by zero.
    if (own.maxCoeff() > 0) table += own / own.maxCoeff();
  }
  return table.cast<float>();
}

class PairsTest : public testing::Test {
  test::LogCapture log_;
};

TEST_F(PairsTest, TheScoreFollowsTheAngleBetweenTheRays) {
  // The score rises to 1 at the given 6 degrees, holds at 45 and is gone at 90. At 2 degrees it is
  // sin 2 / sin 6 = 0.0349 / 0.10453 = 0.33388. The rays have lengths 3 and 1, so only the angle
  // may matter.
  const std::pair<double, double> cases[] = {{0, 0},   {2, 0.33388}, {6, 1},  {45, 1},
                                             {60, .5}, {90, 0},      {120, 0}};
  for (const auto& [degrees, score] : cases) {
    const double angle = core::toRadians(degrees);
    EXPECT_NEAR(pairAngleScore({0, 0, 0}, {3, 0, 0}, {std::cos(angle), std::sin(angle), 0},
                               squaredCosine(6)),
                score, 1e-5);
  }
}

TEST_F(PairsTest, SparseSelectionEqualsTheDenseOneWithTiesAndLoneViews) {
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + round % 23;
    Eigen::MatrixXf table = Eigen::MatrixXf::Zero(n, n);
    PairScores scores;
    scores.partners.resize(n);
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        // Depending on the round, between all and about a seventh of the pairs get a score, so
        // some views stay without partners. With only the whole scores 1 to 9, ties are frequent.
        if (random() % (1 + round % 7) != 0) continue;
        table(i, j) = table(j, i) = static_cast<float>(1 + random() % 9);
        scores.partners[i].push_back({j, table(i, j)});
        scores.partners[j].push_back({i, table(i, j)});
      }
    }
    const core::CameraViews views = viewsAt(std::vector<double>(n));
    for (const PairRules& rules : {PairRules{}, PairRules{2, 2, 6}}) {
      ASSERT_EQ(SelectPairs(views, scores, rules), selectFromTable(table, rules)) << round;
    }
    ASSERT_EQ(SelectTriplets(views, scores), tripletsFromTable(table)) << round;
  }
}

TEST_F(PairsTest, TheGraphOfASurveyEqualsTheDenseOne) {
  test::SyntheticSurvey layout;
  layout.photosPerStrip = layout.strips = 10;
  const auto survey = layout.Build();
  survey->ComputeViewDepthRanges();
  const core::CameraViews views = makeCameraViews(*survey);
  auto tracks = makeVisibleTracks(*survey, views);
  const core::GraphCameras graph = createPairs(views, tracks);

  const auto clusters = clusterTracks(tracks);
  const Eigen::MatrixXf narrow = scoreTable(views, clusters, 3);
  // Keeps the comparisons below from passing on a nearly empty graph.
  EXPECT_GT(graph.viewPairs.size(), 90U);
  EXPECT_EQ(graph.viewPairs, selectFromTable(narrow, {}));
  EXPECT_EQ(graph.extraViewPairs, selectFromTable(scoreTable(views, clusters, 6), {}));
  for (const auto& [a, b, c] : tripletsFromTable(narrow)) {
    const Pairs& pairs = graph.viewPairs;
    // A triplet enters the graph only when at least two of its three pairs were selected.
    const auto present = pairs.count({a, b}) + pairs.count({a, c}) + pairs.count({b, c});
    EXPECT_EQ(graph.viewTriplets.count({a, b, c}) == 1, present >= 2);
  }
}

TEST_F(PairsTest, CoveringTakesThePairsThatAddMost) {
  const auto views = viewsAt({0, 20, 40, 60});
  // The pair (0, 2) scores high, but adds nothing to (0, 1).
  std::vector<TrackPoint> tracks(3, trackAt({20, 0, 100}, {2, 1, 0}));
  tracks.push_back(trackAt({50, 0, 100}, {2, 3}));
  // The last argument is the share of tracks to cover. The pair (0, 1) sees three of the four,
  // exactly 0.75, and the choice stops there. A share of 2 cannot be reached, so it ends when no
  // pair adds anything.
  EXPECT_EQ(SelectCoveringPairs(views, tracks, 0), Pairs());
  EXPECT_EQ(SelectCoveringPairs(views, tracks, 0.75), Pairs({{0, 1}}));
  EXPECT_EQ(SelectCoveringPairs(views, tracks, 2), Pairs({{0, 1}, {2, 3}}));
}

TEST_F(PairsTest, ASmallBlockGetsAPairForTracksThatHaveNone) {
  // The pair (0, 2) is blocked by view 1, yet alone sees a fifth of the tracks.
  std::vector<TrackPoint> tracks;
  for (const core::ViewPair& pair : {std::pair(0, 1), {0, 1}, {1, 2}, {1, 2}, {0, 2}}) {
    // The y values 0, 5, 10 and so on keep the tracks further apart than their sampling of 1, so
    // they are not merged before the pairs are scored.
    tracks.push_back(trackAt({20, 5.0 * tracks.size(), 100}, {pair.first, pair.second}));
    tracks.back().sampling = 1;
  }
  const core::GraphCameras graph = createPairs(viewsAt({0, 20, 40}), tracks);
  EXPECT_EQ(graph.extraViewPairs, Pairs({{0, 1}, {1, 2}}));
  EXPECT_EQ(graph.viewPairs, Pairs({{0, 1}, {0, 2}, {1, 2}}));
}

TEST_F(PairsTest, TracksWithinTheirSamplingMergeByPrecision) {
  std::vector tracks = {trackAt({0, 0, 1}, {1, 0}), trackAt({0, 0, 3}, {2, 0, 99}),
                        trackAt({50, 0, 1}, {0}), trackAt({0, 0, -20}, {0})};
  // The sampling is 8 times the depth: 8 at depth 1 and 24 at depth 3, but 0 for the track behind
  // its camera. The id 99 belongs to no view and must do no harm.
  computeTrackNormals(tracks, viewsAt({-1, 1, 1}), 8);
  EXPECT_EQ(tracks[0].normal, Eigen::Vector3f(0, 0, 1));
  EXPECT_EQ(std::tuple(tracks[0].sampling, tracks[1].sampling, tracks[3].sampling),
            std::tuple(8.F, 24.F, 0.F));

  for (TrackPoint& track : tracks) track.precision = track.sampling;
  tracks.push_back(tracks[3]);
  tracks.back().sampling = -1;
  const auto clusters = clusterTracks(tracks);
  ASSERT_EQ(clusters.size(), 3U);
  EXPECT_EQ(clusters[0].position, Eigen::Vector3d(0, 0, -20));
  // Each track counts by the inverse of its precision: (1 / 8 + 3 / 24) / (1 / 8 + 1 / 24) = 1.5.
  // The merged precision is 2 / (1 / 8 + 1 / 24) = 12, and the smaller sampling, 8, is kept.
  EXPECT_NEAR(clusters[1].position.z(), 1.5, 1e-12);
  EXPECT_THAT(clusters[1].observations, ElementsAre(0, 1, 2, 99));
  EXPECT_EQ(std::tuple(clusters[1].weight, clusters[1].precision, clusters[1].sampling),
            std::tuple(2.F, 12.F, 8.F));
}

}  // namespace
}  // namespace quiltmere::master
