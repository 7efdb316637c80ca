/*
 * Checks the operations on a whole calibration block: clearing by bits, removing what refers to
 * missing views, and moving everything into another frame. Most tests start from a synthetic
 * survey, whose lists are all filled and agree with each other, then change a few entries and look
 * at what remains. The last test checks the survey itself, since the others rely on its points
 * matching their pixels.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/camera/Calibration.h"
#include "core/geodesy/Rotations.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::core {
namespace {

// The measurements keep the order of the ids; their pixels are all zero, as only the views matter
// here.
CalibrationPoint seenIn(std::initializer_list<std::int32_t> viewIds) {
  CalibrationPoint point;
  for (const std::int32_t id : viewIds) point.measurements.emplace_back(id, Eigen::Vector2d(0, 0));
  return point;
}

TEST(View, HasAValidPoseOnlyWithRealNumbersInIt) {
  View view;
  EXPECT_FALSE(view.HasValidPose());
  view.pose = ViewPose{{Eigen::Matrix3d::Identity(), {1, 2, 3}}};
  EXPECT_TRUE(view.HasValidPose());
  // Zeros are finite numbers, yet they make no rotation, so this pose is refused too.
  view.pose = ViewPose{{Eigen::Matrix3d::Zero(), {1, 2, 3}}};
  EXPECT_FALSE(view.HasValidPose());
  view.pose = ViewPose{{Eigen::Matrix3d::Identity(), {1, NAN, 3}}};
  EXPECT_FALSE(view.HasValidPose());
}

TEST(Calibration, ClearsExactlyWhatItsBitsName) {
  for (const int parts : {1, 2, 4, 8, 16, 32, 63}) {
    const auto block = test::SyntheticSurvey().Build();
    block->Clear(parts);
    // Each empty list adds its own bit, so the sum equals the argument only if exactly the named
    // lists were emptied: Clear(4) must empty the view pairs and give 4. It also shows that
    // clearing views leaves the lists that refer to them.
    EXPECT_EQ(block->views.empty() + 2 * block->intrinsicGroups.empty() +
                  4 * block->viewPairs.empty() + 8 * block->tracks.empty() +
                  16 * block->controlPoints.empty() + 32 * block->controlTracks.empty(),
              parts);
  }
}

TEST(Calibration, CleanUpRemovesWhatRefersToMissingViews) {
  constexpr std::int32_t kMissing = 999;
  const auto block = test::SyntheticSurvey().Build();
  block->intrinsicGroups.Insert({7, L"Unused", nullptr});
  block->tracks = {seenIn({0}), seenIn({0, 1})};
  // Starts as true to show that CleanUp also writes false. Dropping the unused group 7 does not
  // count as a change.
  bool changed = true;
  block->CleanUp(&changed);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(block->intrinsicGroups.Contains(7));
  EXPECT_EQ(block->tracks.size(), 2U);

  block->viewPairs = {{0, 1}, {0, kMissing}, {kMissing, 1}};
  // Without the missing view these tracks keep 1, 1 and 2 measurements, and only the last stays.
  // The first had a single one from the start, which was enough in the call above, where no
  // reference was missing.
  block->tracks = {seenIn({0}), seenIn({0, kMissing}), seenIn({2, kMissing, 3})};
  block->controlTracks = block->tracks;
  block->controlPoints.resize(2);
  block->controlPoints[0].measurements = seenIn({kMissing}).measurements;
  // One measurement is left, which is enough for a control point, unlike for a track; the point
  // before it has none left and goes.
  block->controlPoints[1].measurements = seenIn({kMissing, 4}).measurements;
  block->CleanUp(&changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(block->viewPairs, std::set<ViewPair>({{0, 1}}));
  for (const auto& tracks : {block->tracks, block->controlTracks}) {
    ASSERT_EQ(tracks.size(), 1U);
    ASSERT_EQ(tracks[0].measurements.size(), 2U);
    EXPECT_EQ(tracks[0].measurements[1].viewId, 3);
  }
  ASSERT_EQ(block->controlPoints.size(), 1U);
  EXPECT_EQ(block->controlPoints[0].name, L"GCP2");
}

TEST(Calibration, TransformKeepsEveryPointOnItsPixels) {
  const auto block = test::SyntheticSurvey().Build();
  // A view without a pose has nothing to move, but its depths must still be scaled.
  View unposed;
  unposed.id = 100;
  std::tie(unposed.nearDepth, unposed.medianDepth, unposed.farDepth) = std::tuple(1, 2, 3);
  block->views.Insert(unposed);
  const Eigen::Vector3d surveyed = block->controlPoints[0].position;

  const Eigen::Matrix3d rotation = rotationZYX(0.4, -0.7, 2);
  // Takes a point x to 2 * rotation * (x - (5, 6, 7)).
  block->Transform({rotation, {5, 6, 7}, 2});

  // A control point keeps its surveyed coordinates, while the control track at the same place
  // moves with the block.
  EXPECT_EQ(block->controlPoints[0].position, surveyed);
  EXPECT_TRUE(block->controlTracks[0].position.isApprox(2 * rotation *
                                                        (surveyed - Eigen::Vector3d(5, 6, 7))));
  const View& scaled = block->views[100];
  EXPECT_FALSE(scaled.pose);
  EXPECT_EQ(std::tuple(scaled.nearDepth, scaled.medianDepth, scaled.farDepth), std::tuple(2, 4, 6));
  for (const CalibrationPoint& track : block->tracks) {
    for (const Measurement& measurement : track.measurements) {
      const View& view = block->views[measurement.viewId];
      const Eigen::Vector3d inCamera = view.pose->pose.Apply(track.position);
      // Poses and points must move together for this to hold; the scale alone only shifts a point
      // along its ray.
      ASSERT_LT((block->FindIntrinsic(view)->Project(inCamera) - measurement.pixel).norm(), 1e-6);
    }
  }
}

TEST(SyntheticSurvey, LiesOnItsTerrainAndInsideItsPhotos) {
  test::SyntheticSurvey survey;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  survey.imageWidth = 300;
  survey.trackCount = 20000;
  const auto block = survey.Build();
  // The tracks are in Earth-centred coordinates, while the terrain gives its height over local
  // east and north, so each point is taken back first.
  const Pose enuFromEcef = survey.FrameFromEnu().Inverse();
  for (const CalibrationPoint& track : block->tracks) {
    const Eigen::Vector3d enu = enuFromEcef.Apply(track.position);
    ASSERT_NEAR(enu.z(), survey.TerrainHeight(enu.x(), enu.y()), 1e-6);
    for (const Measurement& measurement : track.measurements) {
      const Eigen::Array2d pixel = measurement.pixel;
      // The pixels count from 0, so 299 and 199 are the last column and row of a photo 300 pixels
      // wide.
      ASSERT_TRUE((pixel > 0).all() && (pixel < Eigen::Array2d(299, 199)).all()) << pixel;
    }
  }
}

}  // namespace
}  // namespace quiltmere::core
