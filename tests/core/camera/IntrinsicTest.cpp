#include <chrono>
#include <cmath>
#include <limits>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include "core/camera/IntrinsicFactory.h"
#include "core/camera/Pinhole_Intrinsic_Fisheye.h"

namespace quiltmere::core {
namespace {

using Eigen::Vector2d;
using Eigen::Vector3d;

RefPtr<IntrinsicBase> pinhole() {
  return makeIntrinsic(IntrinsicType::Pinhole, 600, 400, {500, 310, 190, 1.02, 3});
}

RefPtr<IntrinsicBase> brown(double k1, double k2 = 0, double k3 = 0, double t1 = 0, double t2 = 0) {
  return makeIntrinsic(IntrinsicType::BrownT2, 600, 400,
                       {500, 310, 190, 1.02, 3, k1, k2, k3, t1, t2});
}

/// With c2 = 0 the lens is equidistant, at 1000 pixels to the right angle.
RefPtr<IntrinsicBase> fisheye(double c2 = 0, double ox = 1000) {
  return makeIntrinsic(IntrinsicType::Fisheye, 2000, 1000,
                       {1000, 0, 0, 1000, ox, 500, 0, 1, c2, 0, 0});
}

TEST(Intrinsic, ProjectsAsWorkedOutByHand) {
  const Vector3d point(0.6, -0.8, 2);  // Normalised (0.3, -0.4), at the radius 0.5.
  const double fisheyeRadius = 1000 * std::atan(0.5) / (M_PI / 2);
  const struct {
    RefPtr<IntrinsicBase> model;
    Vector2d pixel;
  } cases[] = {
      {pinhole(), {458.8, -14}},
      // The radial factor is 0.9784375, and the tangential shift (-0.0011, 0.00105).
      {brown(-0.1, 0.05, 0.02, 0.001, -0.002), {455.04465, -9.06575}},
      {fisheye(), {1000 + 0.6 * fisheyeRadius, 500 - 0.8 * fisheyeRadius}},
  };
  for (const auto& [model, pixel] : cases) {
    const Vector2d undistorted = (model->GetCalibrationMatrix() * point).hnormalized();
    EXPECT_LT((model->Project(point) - pixel).norm(), 1e-9);
    EXPECT_LT((model->Project(point, true) - undistorted).norm(), 1e-9);
    EXPECT_LT((model->DistortPixel(undistorted) - pixel).norm(), 1e-9);
    EXPECT_LT((model->PixelsToRays(undistorted) - point / 2).norm(), 1e-12);
  }
}

TEST(Intrinsic, UndistortingUndoesDistorting) {
  for (const auto& model : {brown(-0.2, 0.05), brown(0.1), brown(-0.5), fisheye(), fisheye(-0.9)}) {
    // The last point is beyond the limit of the third model and in the linear tail of the last.
    for (const Vector2d& point : {Vector2d(0, 0), Vector2d(0.3, -0.2), Vector2d(-1.5, 1)}) {
      EXPECT_LT((model->Undistort(model->Distort(point)) - point).norm(), 1e-5);
      const Vector2d pixel = model->NormalizedToPixel(point);
      EXPECT_LT((model->UndistortPixel(model->DistortPixel(pixel)) - pixel).norm(), 0.01);
    }
  }
}

TEST(Brown, UndistortingUndoesDistortingToAHundredthOfAPixelInsideTheValidRadius) {
  // The valid radius ends where the distorted radius u (1 + k1 u + k2 u^2)^2, with u the squared
  // radius, stops growing: where 1 + 3 k1 u + 5 k2 u^2 = 0, at u = 2/3 for k1 = -0.5. Otherwise
  // the limit ends it, where the factor reaches 3: at u = 100 for k1 = 0.02, and at
  // u = (0.2 + sqrt(0.44)) / 0.1 for k1 = -0.2, k2 = 0.05.
  const struct {
    double k1, k2, validR2;
  } lenses[] = {{0.02, 0, 100}, {-0.5, 0, 2.0 / 3}, {-0.2, 0.05, (0.2 + std::sqrt(0.44)) / 0.1}};
  const Vector2d principalPoint(3012.5, 1998.25);
  for (const double focal : {800.0, 5000.0, 26000.0}) {
    for (const auto& lens : lenses) {
      const auto model = makeIntrinsic(
          IntrinsicType::BrownT2, 6000, 4000,
          {focal, principalPoint.x(), principalPoint.y(), 1, 0, lens.k1, lens.k2, 0, 0, 0});
      const double validRadius = 0.999 * std::sqrt(lens.validR2) * focal;
      std::vector<double> radii = {118, validRadius};
      for (double radius = 0.1; radius < validRadius; radius *= 1.2) radii.push_back(radius);
      for (const double radius : radii) {
        for (const double angle : {0.0, 0.8, 3.5}) {
          const Vector2d pixel =
              principalPoint + radius * Vector2d(std::cos(angle), std::sin(angle));
          const Vector2d back = model->UndistortPixel(model->DistortPixel(pixel));
          ASSERT_LT((back - pixel).norm(), 0.01)
              << "focal " << focal << ", k1 " << lens.k1 << ", " << radius << " px from the centre";
        }
      }
    }
  }
}

TEST(Brown, HoldsItsFactorWhereTheRadiusWouldTurnBack) {
  const double factor = 1 - 0.5 * 0.25 * std::pow(1.05, 21);
  EXPECT_NEAR(brown(-0.5)->Distort({3, 0}).x(), 3 * factor, 1e-12);
}

TEST(Brown, UndoesTheTangentialTermsToAHundredthOfAPixelOverTheWholePicture) {
  // An inverse of the radial terms alone misses by up to 2.7 px with the first lens and by 13.6 px
  // with the second, at the edges of this picture.
  const struct {
    double k1, k2, t1, t2;
  } lenses[] = {{0, 0, 2e-4, -2e-4},
                {0, 0, 1e-3, -1e-3},
                {-0.2, 0.05, 2e-4, -2e-4},
                {0.02, 0, -1e-3, 5e-4},
                {-0.12, 0.03, 1e-3, 1e-3}};
  constexpr int kWidth = 6000, kHeight = 4000, kStep = 50;
  for (const auto& lens : lenses) {
    const auto model =
        makeIntrinsic(IntrinsicType::BrownT2, kWidth, kHeight,
                      {4000, 3012.5, 1998.25, 1, 0, lens.k1, lens.k2, 0, lens.t1, lens.t2});
    double worst = 0;
    for (int y = 0; y <= kHeight; y += kStep) {
      for (int x = 0; x <= kWidth; x += kStep) {
        const Vector2d pixel(x, y);
        worst = std::max(worst, (model->UndistortPixel(model->DistortPixel(pixel)) - pixel).norm());
        // The other way round too: a pixel of the photo comes back to itself.
        worst = std::max(worst, (model->DistortPixel(model->UndistortPixel(pixel)) - pixel).norm());
      }
    }
    EXPECT_LT(worst, 0.01) << "k1 " << lens.k1 << ", t1 " << lens.t1 << ", t2 " << lens.t2;
  }
}

TEST(Brown, FindsPointsBesideTheFoldInsideTheValidRadius) {
  // Where the distorted radius stops growing, at the fold, the tangential terms carry points from
  // just inside it beyond the largest radius that the radial terms reach. The fold lies where
  // 1 + 3 k1 u + 5 k2 u^2 = 0, u the squared radius: at u = 2/3 for k1 = -0.5, at 1/2.4 for
  // k1 = -0.8, at (0.9 - sqrt(0.41)) / 0.2 for k1 = -0.3, k2 = 0.02 and at sqrt(2/3) for k2 = -0.3.
  // The tangential terms also bend the fold by up to 6 |t| r / (d/du of that polynomial) in u,
  // under 0.6 % of its radius here; the points of that sliver have a second point that the model
  // takes to the same place, and either is an answer.
  const struct {
    double k1, k2, t1, t2, foldR2;
  } lenses[] = {{-0.5, 0, 1e-3, 5e-4, 2.0 / 3},
                {-0.8, 0, -2e-3, 1e-3, 1 / 2.4},
                {-0.3, 0.02, 1e-3, -1e-3, (0.9 - std::sqrt(0.41)) / 0.2},
                {0, -0.3, 5e-4, 2e-3, std::sqrt(2.0 / 3)}};
  constexpr int kWidth = 6000, kHeight = 4000, kStep = 10;
  constexpr double kFocal = 2000, kSliver = 0.99;
  const Vector2d centre(kWidth / 2, kHeight / 2);
  for (const auto& lens : lenses) {
    const auto model = makeIntrinsic(
        IntrinsicType::BrownT2, kWidth, kHeight,
        {kFocal, centre.x(), centre.y(), 1, 0, lens.k1, lens.k2, 0, lens.t1, lens.t2});
    const double foldRadius = std::sqrt(lens.foldR2) * kFocal;
    double worst = 0;
    double worstElsewhere = 0;
    for (int y = 0; y <= kHeight; y += kStep) {
      for (int x = 0; x <= kWidth; x += kStep) {
        const Vector2d pixel(x, y);
        const Vector2d distorted = model->DistortPixel(pixel);
        const Vector2d back = model->UndistortPixel(distorted);
        ASSERT_TRUE(back.allFinite()) << pixel.transpose();
        const double radius = (pixel - centre).norm();
        if (radius >= foldRadius) continue;
        if (radius < kSliver * foldRadius) {
          worst = std::max(worst, (back - pixel).norm());
        } else if ((back - pixel).norm() > 0.01) {
          EXPECT_LT((back - centre).norm(), foldRadius) << pixel.transpose();
          worstElsewhere = std::max(worstElsewhere, (model->DistortPixel(back) - distorted).norm());
        }
      }
    }
    EXPECT_LT(worst, 0.01) << "k1 " << lens.k1 << ", k2 " << lens.k2;
    EXPECT_LT(worstElsewhere, 1e-3) << "k1 " << lens.k1 << ", k2 " << lens.k2;
  }
  // A pixel 1,596 px from the centre, where the radial terms alone reach 1,633 px.
  const auto model = makeIntrinsic(IntrinsicType::BrownT2, kWidth, kHeight,
                                   {kFocal, 3000, 2000, 1, 0, -0.5, 0, 0, 1e-3, 5e-4});
  const Vector2d distorted(3300, 3050);
  const Vector2d undistorted = model->UndistortPixel(distorted);
  EXPECT_LT((undistorted - Vector2d(3438.02, 3534.46)).norm(), 0.01);
  EXPECT_LT((model->DistortPixel(undistorted) - distorted).norm(), 1e-6);
}

TEST(Brown, UndistortAlwaysEnds) {
  EXPECT_NEAR(brown(1e-15)->Undistort({1001000, 0}).x(), 1e6, 1e-3);
  // Far beyond the limit the tangential terms grow with the square of the radius, and there may be
  // no point that they take to the input; the answer still comes, and is finite.
  const auto start = std::chrono::steady_clock::now();
  for (const Vector2d& far : {Vector2d(1e3, -2e3), Vector2d(1e8, 1e8), Vector2d(-40, 3)}) {
    EXPECT_TRUE(brown(-0.5, 0, 0, 0.01, 0.02)->Undistort(far).allFinite()) << far.transpose();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(Fisheye, TakesTheAxisToTheCentreButKeepsPixelZero) {
  EXPECT_EQ(fisheye()->Distort({0, 0}), Vector2d(1000, 500));
  EXPECT_EQ(fisheye()->Project({0, 0, 5}), Vector2d(1000, 500));
  EXPECT_EQ(fisheye()->DistortPixel({0, 0}), Vector2d(0, 0));
}

TEST(Fisheye, MarksPixelsWithoutARay) {
  const Vector2d noRay = Vector2d::Constant(Pinhole_Intrinsic_Fisheye::kNoRay);
  EXPECT_EQ(fisheye()->Undistort({0, 0}), noRay);
  const Pinhole_Intrinsic_Fisheye singular(20, 10, 2, 4, 1, 2, 10, 5, 0, 1, 0, 0, 0);
  EXPECT_EQ(singular.Undistort({3, 3}), noRay);
}

TEST(Fisheye, DerivesAVirtualPinhole) {
  // It reaches 63 degrees to the sides; the photo ends at 45 degrees above and below.
  const double focal = 2000 / M_PI;
  const double halfWidth = focal * std::tan(0.7 * M_PI / 2);
  const Eigen::Matrix3d expected{{focal, 0, halfWidth}, {0, focal, focal}, {0, 0, 1}};
  const RefPtr<IntrinsicBase> model = fisheye()->Clone();
  EXPECT_LT((model->GetCalibrationMatrix() - expected).norm(), 1e-6);
  EXPECT_EQ(model->GetWidth(), 2498U);
  EXPECT_EQ(model->GetHeight(), 1273U);
  EXPECT_EQ(model->GetImageWidth(), 2000U);

  const auto offCentre = fisheye(0, 2000);
  EXPECT_EQ(offCentre->GetCalibrationMatrix(), Eigen::Matrix3d(Vector3d(0, 0, 1).asDiagonal()));
  EXPECT_EQ(offCentre->GetWidth(), 2000U);
}

TEST(Intrinsic, KeepsItsParametersInOrderAndRefusesAWrongNumber) {
  const struct {
    RefPtr<IntrinsicBase> model;
    std::vector<double> params;
    std::vector<int> constantButForFocalLength;
  } cases[] = {
      {pinhole(), {2, 3, 4, 5, 6}, {1, 2, 3, 4}},
      {brown(0), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {fisheye(), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& [model, params, constant] : cases) {
    EXPECT_TRUE(model->SetParams(params));
    EXPECT_FALSE(model->SetParams({1, 1, 1, 1}));
    EXPECT_EQ(RefPtr<IntrinsicBase>(model->Clone())->GetParams(), params);
    EXPECT_EQ(model->GetConstantParamIndices(kRefineFocalLength), constant);
    EXPECT_EQ(model->referenceCount(), 1);
  }
}

TEST(Intrinsic, ValidRegionShrinksOnlyWhereTheUndistortedImageHasGaps) {
  for (const auto& model : {pinhole(), brown(0), brown(-0.1)}) {
    const ImageRect region = model->GetValidRegion();
    EXPECT_EQ(std::tie(region.x, region.y, region.width, region.height),
              std::make_tuple(0, 0, 600, 400));
  }
  // At the inset i a corner lies 50 - i from the centre on each axis, and the lens moves it to
  // (50 - i) (1 + 0.4 ((50 - i) / 100)^2): 50.9 for i = 3, and 49.9 for i = 4.
  const ImageRect region =
      makeIntrinsic(IntrinsicType::BrownT2, 101, 101, {100, 50, 50, 1, 0, 0.2, 0, 0, 0, 0})
          ->GetValidRegion();
  EXPECT_EQ(std::tie(region.x, region.y, region.width, region.height),
            std::make_tuple(4, 4, 93, 93));
}

TEST(Intrinsic, ValidRegionOfAnySizeIsFoundAtOnceAndAgreesWithEveryPixel) {
  // The same lens on sensors that differ only in their pixels' size.
  const auto camera = [](unsigned scale, double k1) {
    const unsigned width = 6000 * scale;
    const unsigned height = 4000 * scale;
    return makeIntrinsic(
        IntrinsicType::BrownT2, width, height,
        {width * 0.7, width / 2.0 - 3.0 * scale, height / 2.0 + 2.0 * scale, 1, 0, k1, 0, 0, 0, 0});
  };
  constexpr unsigned kLargest = 33;
  for (const double k1 : {0.2, 0.05, -0.1}) {
    SCOPED_TRACE(k1);
    const RefPtr<IntrinsicBase> model = camera(1, k1);
    unsigned everyPixel = 0;
    while (!model->IsBorderInside(everyPixel)) ++everyPixel;
    const ImageRect region = model->GetValidRegion();
    EXPECT_EQ(region.x, static_cast<int>(everyPixel));
    EXPECT_EQ(region.width, static_cast<int>(6000 - 2 * everyPixel));

    const auto start = std::chrono::steady_clock::now();
    const ImageRect large = camera(kLargest, k1)->GetValidRegion();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1);
    EXPECT_NEAR(large.x, kLargest * everyPixel, kLargest);
  }
}

TEST(Intrinsic, IsNeverBlindWhereItSees) {
  // The third model sees a spot near the horizon, and the last one its own linear tail.
  for (const auto& model : {pinhole(), brown(-0.5), brown(-0.1, 0, 0, 0, -0.01), brown(0.1, -0.3),
                            fisheye(), fisheye(-0.9)}) {
    for (double radius = 0.01; radius < 1000; radius *= 1.01) {
      for (double angle = 0; angle < 2 * M_PI; angle += M_PI / 16) {
        const Eigen::Array2d pixel =
            model->Project({radius * std::cos(angle), radius * std::sin(angle), 1});
        const Eigen::Array2d size(model->GetImageWidth(), model->GetImageHeight());
        if ((pixel < 0).any() || (pixel > size).any()) continue;
        ASSERT_FALSE(model->IsBlindBetween(radius, radius));
        ASSERT_FALSE(model->IsBlindBetween(radius / 3, radius * 1.5));
        ASSERT_FALSE(model->IsBlindBetween(radius, std::numeric_limits<double>::infinity()));
      }
    }
  }
}

}  // namespace
}  // namespace quiltmere::core
