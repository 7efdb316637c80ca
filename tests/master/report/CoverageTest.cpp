#include <Eigen/Geometry>
#include <gmock/gmock.h>

#include "core/camera/Calibration.h"
#include "master/report/ColorRamp.h"
#include "master/report/CoverageGrid.h"
#include "master/report/CoverageImages.h"
#include "master/report/HeightHoles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::master {
namespace {

TEST(ColorRamp, RunsFromRedThroughGreenToBlue) {
  const ColorRamp expected = {{1, {255, 0, 0}},       {2.75, {249, 142, 34}}, {4.5, {243, 243, 67}},
                              {6.25, {168, 237, 98}}, {8, {128, 230, 128}},   {9.5, {98, 237, 168}},
                              {11, {67, 243, 243}},   {12.5, {34, 142, 249}}, {14, {0, 0, 255}}};
  const ColorRamp ramp = BuildColorRamp(1, 12);
  ASSERT_EQ(ramp.size(), expected.size());
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    EXPECT_EQ(ramp[i].value, expected[i].value);
    EXPECT_EQ(ramp[i].color, expected[i].color) << i;
  }
}

TEST(CoverageImages, ColourEachSeenCellBetweenWhiteMargins) {
  const test::LogCapture quiet;
  Raster<std::int32_t> counts(100, 2);
  EXPECT_FALSE(drawCoverage(counts));
  counts(0, 0) = 1;
  counts(1, 0) = 2;
  counts(99, 1) = 12;
  const auto [map, legend] = drawCoverage(counts).value();
  EXPECT_EQ(map.width(), 160);
  EXPECT_EQ(map(30, 0), RgbPixel(255, 0, 0));
  EXPECT_EQ(map(31, 0), RgbPixel(252, 86, 19));
  EXPECT_EQ(map(129, 1), RgbPixel(45, 180, 247));
  EXPECT_EQ(map(30, 1), RgbPixel(255, 255, 255));
  EXPECT_EQ(legend(30, 35), RgbPixel(255, 0, 0));
  EXPECT_GT(std::count(legend.Row(45), legend.Row(46), RgbPixel()), 0) << "the numbers";
}

TEST(GroundGrid, HolesInsideTheHullFollowThePlaneAroundThem) {
  Raster<double> heights(9, 9, true, std::nan(""));
  const auto plane = [](int i, int j) { return 2.0 * i - j; };
  heights(0, 0) = plane(0, 0);
  heights(8, 0) = plane(8, 0);
  FillHeightHoles(heights);
  EXPECT_TRUE(std::isnan(heights(4, 0))) << "two cells span no triangle";
  heights(0, 8) = plane(0, 8);
  FillHeightHoles(heights);
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 9; ++j) {
      EXPECT_THAT(heights(i, j),
                  testing::NanSensitiveDoubleNear(i + j <= 8 ? plane(i, j) : NAN, 1e-12));
    }
  }
}

TEST(GroundGrid, ACellTakesAQuantileOfThePointsThatThreePhotosShow) {
  const test::LogCapture quiet;
  const RefPtr<core::Calibration> scene = core::Calibration::Create();
  const auto addPoint = [&](const Eigen::Vector3d& position, std::size_t photos) {
    scene->tracks.push_back({position, std::vector<core::Measurement>(photos)});
  };
  addPoint({0, 0, 0}, 3);
  EXPECT_FALSE(makeGroundGrid(*scene, nullptr));
  addPoint({200, 100, 0}, 3);
  for (const double height : {5, 1, 4, 2, 3}) addPoint({100, 25, height}, 3);
  addPoint({100, 25, 99}, 2);
  addPoint({100, 25, 99}, 2);

  const GroundGrid grid = makeGroundGrid(*scene, nullptr).value();
  EXPECT_EQ(grid.heights.width(), 1024);
  EXPECT_EQ(grid.heights.height(), 512);
  EXPECT_EQ(grid.GroundPoint(512, 383), Eigen::Vector3d(100, 25, 3));
  EXPECT_EQ(grid.heights(513, 384), 3);
  EXPECT_TRUE(std::isnan(grid.heights(511, 383)) && std::isnan(grid.heights(512, 382)));
}

TEST(Coverage, CountsEqualThoseOfTestingEveryCellAgainstEveryPhoto) {
  const test::LogCapture quiet;
  test::SyntheticSurvey settings;
  settings.photosPerStrip = 8;
  settings.strips = 3;
  const auto survey = settings.Build();
  // Oblique photos too, one of which looks over the horizon.
  for (const auto& [id, tilt] : {std::pair(3, 0.6), std::pair(10, 1.4)}) {
    Eigen::Matrix3d& rotation = survey->views[id].pose->pose.rotation;
    rotation = Eigen::AngleAxisd(tilt, Eigen::Vector3d::UnitY()) * rotation;
  }
  survey->ComputeViewDepthRanges();
  const GroundGrid grid = makeGroundGrid(*survey, nullptr).value();
  const Raster<std::int32_t> counts = countCoverage(grid, makeCoverageViews(*survey, nullptr));

  const Eigen::Matrix3d calibration = survey->intrinsicGroups[0].intrinsic->GetCalibrationMatrix();
  for (int row = 0; row < counts.height(); ++row) {
    for (int column = 0; column < counts.width(); ++column) {
      int expected = 0;
      for (const core::View& view : survey->views) {
        const Eigen::Vector3d p =
            calibration * view.pose->pose.Apply(grid.GroundPoint(column, row));
        expected += p.z() > 0 && p.z() >= view.nearDepth && p.z() <= view.farDepth &&
                    p.x() / p.z() >= 5 && p.x() / p.z() < 5995 && p.y() / p.z() >= 5 &&
                    p.y() / p.z() < 3995;
      }
      ASSERT_EQ(counts(column, row), expected) << column << " " << row;
    }
  }
  EXPECT_GE(counts(counts.width() / 2, counts.height() / 2), 4);
}

}  // namespace
}  // namespace quiltmere::master
