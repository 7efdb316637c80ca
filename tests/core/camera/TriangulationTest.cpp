/*
 * Checks triangulation on two levels. The fixture's tests run TriangulateControlPoint on a
 * synthetic survey whose true positions are known, after spoiling or replacing views, lenses and
 * pixels. The remaining tests call the linear solver and the refinement directly, with a few
 * hand-made cameras whose results can be worked out on paper.
 */
#include <gtest/gtest.h>

#include "core/camera/IntrinsicFactory.h"
#include "core/camera/MultiViewTriangulation.h"
#include "core/camera/PointRefinement.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::core {
namespace {

using Eigen::Vector3d;

// Each test gets a survey of its own. point_ is a copy, so changing its measurements leaves the
// block's control point alone, whereas ViewOf returns the view inside the block and changes made
// through it reach the triangulation.
class Triangulation : public ::testing::Test {
 protected:
  Triangulation() {
    test::SyntheticSurvey survey;
    survey.frame = test::SyntheticSurvey::Frame::Ecef;
    block_ = survey.Build();
    point_ = block_->controlPoints.front();
  }

  View& ViewOf(std::size_t measurement) {
    return block_->views[point_.measurements[measurement].viewId];
  }

  double Error(bool refine) const {
    return (block_->TriangulateControlPoint(point_, refine).value() - point_.position).norm();
  }

  RefPtr<Calibration> block_;
  CalibrationControlPoint point_;
};

TEST_F(Triangulation, FindsControlPointsInEarthCentredCoordinates) {
  for (const CalibrationControlPoint& point : block_->controlPoints) {
    point_ = point;
    // The lens has tangential terms: rays through undistorted pixels meet at the point already.
    EXPECT_LT(Error(false), 1e-5);
    EXPECT_LT(Error(true), 1e-5);
  }
}

TEST_F(Triangulation, WorksThroughAFisheye) {
  const auto fisheye = makeIntrinsic(IntrinsicType::Fisheye, 4000, 4000,
                                     {2000, 1, -2, 2010, 1990, 2020, 0, 1, 0.05, -0.02, 0});
  block_->intrinsicGroups.begin()->intrinsic = fisheye;
  for (std::size_t i = 0; i < point_.measurements.size(); ++i) {
    // The survey's pixels belong to its former lens. They are projected anew, or the rays through
    // the fisheye would miss the point.
    point_.measurements[i].pixel = fisheye->Project(ViewOf(i).pose->pose.Apply(point_.position));
  }
  EXPECT_LT(Error(true), 1e-3);
}

TEST_F(Triangulation, SkipsViewsThatAreMissingOrLackAPoseOrACamera) {
  // No view has the id 999. The pixel (1, 1) is wrong on purpose, here and for the second view
  // below, so that using either measurement would shift the result.
  point_.measurements.push_back({999, {1, 1}});
  ViewOf(0).pose.reset();
  ViewOf(1).groupId = 77;
  point_.measurements[1].pixel = {1, 1};
  EXPECT_LT(Error(true), 1e-5);

  // With a third view lost to a group that has no model, too few rays are left.
  block_->intrinsicGroups.Insert({78, L"No model", nullptr});
  ViewOf(2).groupId = 78;
  EXPECT_FALSE(block_->TriangulateControlPoint(point_, true));
}

TEST_F(Triangulation, GivesNothingForRaysThatAreParallelOrStartTogether) {
  point_.measurements.resize(2);
  Pose& second = ViewOf(1).pose->pose;
  const Pose original = second;
  // Rays from one common centre meet there whatever the point is, so they say nothing about its
  // depth.
  second.origin = ViewOf(0).pose->pose.origin;
  EXPECT_FALSE(block_->TriangulateControlPoint(point_, true));

  // The centre is put back so that only the directions agree: equal rotations and equal pixels
  // make the rays parallel.
  second = Pose(ViewOf(0).pose->pose.rotation, original.origin);
  point_.measurements[1].pixel = point_.measurements[0].pixel;
  EXPECT_FALSE(block_->TriangulateControlPoint(point_, true));
}

TEST(MultiViewTriangulation, ReweightingTrustsTheNearerViews) {
  // Two views at the depth 1 see the origin. One at the depth 100 is wrong by a whole unit there.
  MultiViewTriangulation triangulation;
  const auto cameraAt = [](const Vector3d& center) {
    return CameraProjection(Pose(Eigen::Matrix3d::Identity(), center));
  };
  triangulation.Add(cameraAt({-1, 0, -1}), {1, 0});
  triangulation.Add(cameraAt({1, 0, -1}), {-1, 0});
  triangulation.Add(cameraAt({0, 0, -100}), {0, 0.01});
  // Without weights, y minimises about 2 * y^2 + (1 - y)^2, which gives 1/3.
  EXPECT_NEAR(triangulation.Compute(1).y(), 1.0 / 3, 1e-3);
  // Dividing each view's equations by its depth weakens the far view by 100, or 10000 in the
  // squares. Then 2 * y^2 + (1 - y)^2 / 10000 is least at 1/20001.
  EXPECT_NEAR(triangulation.Compute(3).y(), 1.0 / 20001, 1e-7);
}

TEST(RefineTriangulatedPoint, CountsOnlyRealSteps) {
  const auto brown =
      makeIntrinsic(IntrinsicType::BrownT2, 9, 9, {100, 0, 0, 1, 0, 0.25, 0, 0, 0, 0});
  const auto pinhole = makeIntrinsic(IntrinsicType::Pinhole, 9, 9, {100, 0, 0, 1, 0});
  const auto refine = [](const IntrinsicBase* model, Vector3d& point) {
    const Eigen::Matrix3d level = Eigen::Matrix3d::Identity();
    // Both cameras see the origin at a slope of 1 or -1. The Brown lens stretches that by 1 +
    // 0.25, and 100 * 1.25 gives the pixels 125 and -125.
    return RefineTriangulatedPoint(
        {{model, {level, {-1, 0, -1}}, {125, 0}}, {model, {level, {1, 0, -1}}, {-125, 0}}}, point,
        50);
  };
  Vector3d point(0, 0, 0);
  EXPECT_EQ(refine(brown.get(), point), 0);
  point = {0.1, 0.1, 0.1};
  // The point does not fit these pixels, yet with a pinhole model no step is made and it stays as
  // it was.
  EXPECT_EQ(refine(pinhole.get(), point), 0);
  EXPECT_EQ(point, Vector3d(0.1, 0.1, 0.1));
  EXPECT_GT(refine(brown.get(), point), 0);
  EXPECT_LT(point.norm(), 1e-9);

  point = {0, 0, -1};  // At depth 0, where nothing projects.
  // A failure is told apart from "no step needed" by -1, and the point is left untouched.
  EXPECT_EQ(refine(brown.get(), point), -1);
  EXPECT_EQ(point, Vector3d(0, 0, -1));
}

}  // namespace
}  // namespace quiltmere::core
