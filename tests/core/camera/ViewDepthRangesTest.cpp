/*
 * Checks the near, median and far depth that ComputeViewDepthRanges gives each view. The first
 * test compares them exactly with a slow reference that projects every track into every view, over
 * several lenses and tilted cameras. The second covers the views that are left alone or set to
 * zero, and compares an ordinary one with the known flight height.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/camera/IntrinsicFactory.h"
#include "core/geodesy/Rotations.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::core {
namespace {

using Depths = std::array<double, 3>;

Depths depthsOf(const View& view) { return {view.nearDepth, view.medianDepth, view.farDepth}; }

// Near comes from the points that fall into the image, measured there or not; median and far come
// from the view's own tracks alone. The indices round down: with 4 own depths the median is
// own[2], and the far one is own[3 * 99 / 100], also own[2].
Depths depthsByBruteForce(const Calibration& block, const View& view) {
  const IntrinsicBase& camera = *block.FindIntrinsic(view);
  const Eigen::Array2d size(camera.GetImageWidth(), camera.GetImageHeight());
  std::vector<double> all;
  std::vector<double> own;
  for (const CalibrationPoint& track : block.tracks) {
    const Eigen::Vector3d inCamera = view.pose->pose.Apply(track.position);
    const Eigen::Array2d pixel = camera.Project(inCamera);
    // The condition is stated positively and then negated, because comparisons with NaN are false:
    // a point that is not finite is skipped.
    if (!(inCamera.z() > 0 && (pixel >= 0).all() && (pixel < size).all())) continue;
    all.push_back(inCamera.z());
    if (std::any_of(track.measurements.begin(), track.measurements.end(),
                    [&](const Measurement& m) { return m.viewId == view.id; })) {
      own.push_back(inCamera.z());
    }
  }
  // This also guards own[0] below. Own depths are in both lists, so all is not empty either.
  if (own.empty()) return {0, 0, 0};
  std::sort(all.begin(), all.end());
  std::sort(own.begin(), own.end());
  return {std::min(all[(all.size() - 1) / 100], own[0]) / 1.5, own[own.size() / 2],
          own[(own.size() - 1) * 99 / 100] * 1.1};
}

TEST(ViewDepthRanges, EqualBruteForceForEveryLensAndTilt) {
  const RefPtr<IntrinsicBase> lenses[] = {
      makeIntrinsic(IntrinsicType::Pinhole, 600, 400, {400, 300, 200, 1, 0}),
      makeIntrinsic(IntrinsicType::BrownT2, 600, 400, {400, 300, 200, 1, 0, -0.4, 0, 0, 0.02, 0}),
      makeIntrinsic(IntrinsicType::Fisheye, 600, 400, {500, 0, 0, 500, 300, 200, 0, 1, 0, 0, 0})};
  test::SyntheticSurvey survey;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  survey.photosPerStrip = survey.strips = 12;
  survey.trackCount = 30000;
  const auto block = survey.Build();
  // The ids 1 to 3 join the survey's own group, so that view.id % 4 spreads the views over four
  // cameras.
  for (const int id : {1, 2, 3}) block->intrinsicGroups.Insert({id, L"", lenses[id - 1]});
  for (View& view : block->views) {
    view.groupId = view.id % 4;
    Eigen::Matrix3d& rotation = view.pose->pose.rotation;
    // Multiplying from the left turns the camera about its own axes and leaves its centre in
    // place. The first angle goes up to 0.15 * 6 = 0.9 radians.
    rotation = rotationZYX(0.15 * (view.id % 7), 0, view.id) * rotation;
  }
  // Unmeasured points in the air decide the near depths, so that overlooking one shows.
  const Eigen::Vector3d up = survey.FrameFromEnu().rotation.col(2);
  for (std::size_t i = 0; i < block->tracks.size(); i += 2) {
    // The lift runs from 0 to 1200 / 10 = 120 along the local vertical.
    block->tracks[i].position += up * (i % 1201) / 10;
    block->tracks[i].measurements.clear();
    // A view measured twice by one track must still count its depth once, as any_of does in the
    // reference.
    block->tracks[i + 1].measurements.push_back(block->tracks[i + 1].measurements.front());
  }
  // Track 1 is odd and so keeps its measurements: its NaN has to be skipped among the own depths
  // too.
  block->tracks[1].position.x() = NAN;

  block->ComputeViewDepthRanges();
  for (const View& view : block->views) {
    EXPECT_EQ(depthsOf(view), depthsByBruteForce(*block, view)) << view.id;
  }
}

TEST(ViewDepthRanges, BracketTheFlightHeightWhereTheyCanBeKnownAndAreNotYet) {
  using Survey = test::SyntheticSurvey;
  const auto block = Survey().Build();
  auto& views = block->views;
  // A far depth that is already set marks the range as known, so this view keeps all three values,
  // even its zeros.
  views[0].farDepth = 7;
  views[1].pose.reset();
  // A stale value, to show that a view without a pose is reset to zeros.
  views[1].nearDepth = 3;
  views[2].groupId = 99;
  View unmeasured = views[3];
  // The copy has a pose and a camera, but no track refers to the id 100.
  unmeasured.id = 100;
  views.Insert(unmeasured);

  block->ComputeViewDepthRanges();
  EXPECT_EQ(depthsOf(views[0]), Depths({0, 0, 7}));
  for (const int id : {1, 2, 100}) EXPECT_EQ(depthsOf(views[id]), Depths({0, 0, 0})) << id;
  // The ground is not level, so depths differ from the flight height by the relief.
  const double tolerance = 2 * Survey::kRelief;
  EXPECT_NEAR(views[3].nearDepth, Survey::kFlightHeight / 1.5, tolerance);
  EXPECT_NEAR(views[3].medianDepth, Survey::kFlightHeight, tolerance);
  EXPECT_NEAR(views[3].farDepth, Survey::kFlightHeight * 1.1, tolerance);
}

}  // namespace
}  // namespace quiltmere::core
