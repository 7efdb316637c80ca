/*
 * Checks the fit of a scale, a rotation and a shift that carry source points onto target points.
 * Most tests make the targets with moved() from a known transformation and compare the fit with
 * it; the others use pairs that are too close, too few or degenerate. The last argument of the fit
 * is the least number of pairs that must be left once near duplicates are dropped.
 */
#include <cmath>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include "core/camera/Similarity.h"
#include "core/geodesy/Rotations.h"
#include "tests/support/LogCapture.h"

namespace quiltmere::core {
namespace {

using Eigen::Vector3d;
using Points = std::vector<Vector3d>;

Points moved(Points points, const Eigen::Matrix3d& rotation, double scale, const Vector3d& shift) {
  for (Vector3d& point : points) point = scale * rotation * point + shift;
  return points;
}

TEST(Similarity, FitsExactPairsOfAnyNumberAtEarthCentredMagnitudes) {
  const Points points = {{1, 2, 3}, {40, -5, 6}, {7, 80, -9}, {-30, 10, 25}, {5, 5, -40}};
  for (std::size_t count = 1; count <= points.size(); ++count) {
    const Points source(points.begin(), points.begin() + count);
    // Doubles near 4.5 million are about 1e-9 apart, so the bound of 1e-7 below leaves room for
    // rounding.
    const Points target = moved(source, rotationZYX(0.3, -1, 2), 2.5, {4483987, 550564, 4487419});
    const auto similarity = computeSimilarityFromControlPoints(source, target, 1);
    ASSERT_TRUE(similarity) << count;
    // One pair says nothing about size, so the scale stays 1.
    EXPECT_NEAR(similarity->scale, count == 1 ? 1 : 2.5, 1e-9);
    EXPECT_NEAR(similarity->rotation.determinant(), 1, 1e-12);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_LT((similarity->Apply(source[i]) - target[i]).norm(), 1e-7) << count;
    }
  }
}

TEST(Similarity, TurnsTwoLevelPairsAboutTheVertical) {
  const auto similarity =
      computeSimilarityFromControlPoints({{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, 2);
  ASSERT_TRUE(similarity);
  // Two pairs leave the turn about their own line open. A quarter turn about the vertical takes
  // (0, 1, 1) to (-1, 0, 1); a further roll about the line would change the height.
  EXPECT_LT((similarity->Apply({0, 1, 1}) - Vector3d(-1, 0, 1)).norm(), 1e-12);
}

TEST(Similarity, NeverMirrorsABlockWhoseControlPointsLieInAPlane) {
  // A mirror image through their plane fits flat points just as well as the rotation does, so the
  // fit has to choose the proper rotation itself.
  const Points flat = {{0, 0, 0}, {90, 5, 0}, {80, 70, 0}, {-10, 60, 0}, {30, 20, 0}};
  const Points source = moved(flat, rotationZYX(0.5, 0.2, 0.1), 1, {3, 4, 5});
  for (double angle = 0; angle < 6; angle += 0.3) {
    const Eigen::Matrix3d rotation = rotationZYX(angle, 1, 2 * angle);
    const auto similarity =
        computeSimilarityFromControlPoints(source, moved(source, rotation, 2, {7, 8, 9}), 5);
    ASSERT_TRUE(similarity);
    EXPECT_NEAR(similarity->scale, 2, 1e-9);
    EXPECT_LT((similarity->rotation - rotation).norm(), 1e-9);
  }
}

TEST(Similarity, DropsTargetsNearAnEarlierOneEvenADroppedOne) {
  test::LogCapture log;
  const Points source = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {1, 0, 0}};
  // The second target is 0.6 from the first and is dropped. The third is 1.2 from the first but
  // 0.6 from the dropped second, so it goes too. The fourth, 0.8 from the third, stays. The pairs
  // left are 1 apart in the source and 2 in the target, hence the scale 2.
  const Points target = {{0, 0, 0}, {0.6, 0, 0}, {1.2, 0, 0}, {2, 0, 0}};
  const auto similarity = computeSimilarityFromControlPoints(source, target, 2);
  ASSERT_TRUE(similarity);
  EXPECT_DOUBLE_EQ(similarity->scale, 2);
  EXPECT_NE(log.Text().find("remove duplicate control point"), std::string::npos);
  // Two pairs are left, one fewer than the three asked for.
  EXPECT_FALSE(computeSimilarityFromControlPoints(source, target, 3));
}

TEST(Similarity, GivesNothingForPointsThatFixNone) {
  const Vector3d a(1, 2, 3), b(10, 0, 0), c(0, 10, 0), unknown(NAN, 0, 0);
  const std::pair<Points, Points> cases[] = {
      {{}, {}},
      {{a, b}, {a}},
      {{a, a}, {b, c}},
      {{unknown}, {a}},
      {{a, a, a}, {a, b, c}},
      {{a, 2 * a, 5 * a}, {b, 2 * b, 5 * b}},
      {{a, b, c}, {a, b, unknown}},
  };
  // The minimum of 0 means that no case is refused merely for having too few pairs. Three pairs on
  // one line give nothing, although two pairs alone are enough for a fit.
  for (const auto& [source, target] : cases) {
    EXPECT_FALSE(computeSimilarityFromControlPoints(source, target, 0)) << source.size();
  }
}

}  // namespace
}  // namespace quiltmere::core
