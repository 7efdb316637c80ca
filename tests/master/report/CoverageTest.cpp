/*
 * Checks the coverage part of the report along the path of its data: tie points become a grid of
 * ground heights, its holes are filled, photos are counted per cell, and the counts are drawn as a
 * map and a legend. Hole filling and counting are compared with slow, direct calculations written
 * out here, which must stay independent of the code they check. A cell without a height holds NaN,
 * and the comparisons treat that as a result of its own.
 */
#include <random>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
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
  // Stops lie 1.75 apart from 1 to 8 and 1.5 apart from there to 14, which is beyond the 12 passed
  // in.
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
  // A raster in which no cell was seen gives no pictures at all.
  EXPECT_FALSE(drawCoverage(counts));
  counts(0, 0) = 1;
  counts(1, 0) = 2;
  counts(99, 1) = 12;
  const auto [map, legend] = drawCoverage(counts).value();
  // Margins of 30 pixels on both sides make 100 columns 160 wide, so column 99 is drawn at 129.
  // The unseen cell below the first is as white as the margin.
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
  // The third corner closes a triangle whose long side is i + j = 8. Cell (4, 4) lies on that side
  // and gets 2 * 4 - 4 = 4, while (5, 4) lies outside and stays NaN.
  heights(0, 8) = plane(0, 8);
  FillHeightHoles(heights);
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 9; ++j) {
      EXPECT_THAT(heights(i, j),
                  testing::NanSensitiveDoubleNear(i + j <= 8 ? plane(i, j) : NAN, 1e-12));
    }
  }
}

/// The plain way: every cell with a height in one triangulation, and each hole interpolated in
/// the triangle that holds it.
Raster<double> filledThroughEveryCell(const Raster<double>& holed) {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;
  Triangulation triangulation;
  std::vector<Kernel::Point_2> known;
  for (int i = 0; i < holed.width(); ++i) {
    for (int j = 0; j < holed.height(); ++j) {
      if (!std::isnan(holed(i, j))) known.emplace_back(i, j);
    }
  }
  triangulation.insert(known.begin(), known.end());
  // Rasters share their pixels: this one needs its own.
  Raster<double> filled(holed.width(), holed.height());
  std::copy_n(holed.pixels(), holed.pixelCount(), filled.pixels());
  for (int i = 0; i < holed.width(); ++i) {
    for (int j = 0; j < holed.height(); ++j) {
      // Too few known cells, or cells all on one line, leave the dimension below 2 and no triangle
      // to interpolate in.
      if (!std::isnan(holed(i, j)) || triangulation.dimension() < 2) continue;
      const Kernel::Point_2 hole(i, j);
      Triangulation::Locate_type where{};
      int edge = 0;
      auto face = triangulation.locate(hole, where, edge);
      // A hole on the hull's edge may be located in the infinite face outside; the face across
      // that edge is the finite one. If the face is still infinite, the hole lies outside the hull
      // and stays NaN.
      if (where == Triangulation::EDGE && triangulation.is_infinite(face))
        face = face->neighbor(edge);
      if (triangulation.is_infinite(face)) continue;
      const auto at = [&](int corner) { return face->vertex(corner)->point(); };
      double weighted = 0, total = 0;
      for (int corner = 0; corner < 3; ++corner) {
        // Each corner weighs as much as the triangle that the hole makes with the other two
        // corners, so the nearer a hole is to a corner, the more that height counts. The sign of
        // the areas cancels in the division by their sum.
        const double weight =
            CGAL::area(at(Triangulation::ccw(corner)), at(Triangulation::cw(corner)), hole);
        weighted +=
            weight * holed(static_cast<int>(at(corner).x()), static_cast<int>(at(corner).y()));
        total += weight;
      }
      filled(i, j) = weighted / total;
    }
  }
  return filled;
}

TEST(GroundGrid, HolesTakeTheHeightsOfATriangulationOfEveryCell) {
  constexpr int kSide = 160;
  // The constant seed repeats the same numbers on each run. Heights and random holes draw from
  // this one engine, so adding or moving a case changes the numbers of those after it.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> height(400, 460);
  std::uniform_real_distribution<double> chance(0, 1);
  const struct {
    const char* name;
    std::function<bool(int, int)> isHole;
  } cases[] = {
      {"scattered single cells", [&](int, int) { return chance(random) < 0.05; }},
      {"every other cell of every other row",
       [](int i, int j) { return i % 2 == 0 && j % 2 == 0; }},
      {"most cells", [&](int, int) { return chance(random) < 0.9; }},
      {"blocks and bands", [](int i, int j) { return (i / 20 + j / 20) % 3 == 0 || j % 37 == 5; }},
      {"a hole behind one row at the border",
       [](int i, int j) { return i > 0 && i < 12 && j > 40 && j < 90; }},
      {"a disc and the border",
       [](int i, int j) {
         return (i - 80) * (i - 80) + (j - 70) * (j - 70) < 900 || i < 3 || j > kSide - 5;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raster<double> heights(kSide, kSide, true, std::nan(""));
    for (int i = 0; i < kSide; ++i) {
      for (int j = 0; j < kSide; ++j) {
        if (!c.isHole(i, j)) heights(i, j) = height(random);
      }
    }
    // FillHeightHoles() works in place, so the expected raster has to be made first.
    const Raster<double> expected = filledThroughEveryCell(heights);
    FillHeightHoles(heights);
    // The same triangles; the sums may take their corners in another order.
    int differing = 0;
    for (int i = 0; i < kSide; ++i) {
      for (int j = 0; j < kSide; ++j) {
        // One NaN without the other is a difference. With two, the second comparison is false, so
        // cells outside both hulls count as equal.
        differing += std::isnan(heights(i, j)) != std::isnan(expected(i, j)) ||
                     std::fabs(heights(i, j) - expected(i, j)) > 1e-9;
      }
    }
    EXPECT_EQ(differing, 0);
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
  // Two photos are too few for a point; if these counted, 99 would shift the quantile of the
  // heights 1 to 5.
  addPoint({100, 25, 99}, 2);
  addPoint({100, 25, 99}, 2);

  const GroundGrid grid = makeGroundGrid(*scene, nullptr).value();
  EXPECT_EQ(grid.heights.width(), 1024);
  EXPECT_EQ(grid.heights.height(), 512);
  // An extent of 200 by 100 in 1024 by 512 cells puts x at 512 * 200 / 1024 = 100 and, with rows
  // counted from the far side, y at (511 - 383) * 200 / 1024 = 25. The height is the middle one of
  // five.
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
    // Multiplied from the left, the turn is about the camera's own Y axis, by about 34 or 80
    // degrees.
    Eigen::Matrix3d& rotation = survey->views[id].pose->pose.rotation;
    rotation = Eigen::AngleAxisd(tilt, Eigen::Vector3d::UnitY()) * rotation;
  }
  // Depth ranges follow from the poses, so they are computed anew before the limits are used
  // below.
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
        // Testing z first keeps points behind the camera, and a division by zero, out of the later
        // terms. A pixel at 5 counts and one at 5995 does not.
        expected += p.z() > 0 && p.z() >= view.nearDepth && p.z() <= view.farDepth &&
                    p.x() / p.z() >= 5 && p.x() / p.z() < 5995 && p.y() / p.z() >= 5 &&
                    p.y() / p.z() < 3995;
      }
      ASSERT_EQ(counts(column, row), expected) << column << " " << row;
    }
  }
  // Rules out an agreement of counts that are all zero.
  EXPECT_GE(counts(counts.width() / 2, counts.height() / 2), 4);
}

}  // namespace
}  // namespace quiltmere::master
