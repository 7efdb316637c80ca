#include <gmock/gmock.h>

#include "master/reconstruction/Boxes.h"
#include "master/tiling/TileGrid.h"
#include "master/tiling/TileRegions.h"
#include "master/tiling/TrackBoundingBox.h"
#include "master/tiling/TrackMemory.h"
#include "master/tiling/WeightedPoints.h"
#include "tests/support/LogCapture.h"

namespace quiltmere::master {
namespace {

using Eigen::Vector3d;
using testing::ElementsAre;

TEST(TrackBoundingBox, IsWidenedAndRoundedByTheResolution) {
  const test::LogCapture log;
  const std::vector<Vector3d> points = {{1003.4, 1, 1}, {1017.2, 2, 2}, {5000, INFINITY, 0}};
  const auto boxOf = [](const std::vector<Vector3d>& some, bool geographic) {
    return computeTrackBoundingBox(some, {0.05, 0.3, 0}, nullptr, nullptr, nullptr, geographic);
  };
  EXPECT_EQ(boxOf(points, true).min, Vector3d(990, -80, 1));
  EXPECT_EQ(boxOf(points, true).max, Vector3d(1030, 80, 2));
  EXPECT_DOUBLE_EQ(boxOf(points, false).min.y(), 0.9925);
  EXPECT_EQ(boxOf({}, true).min, BoundingBox3D().min);
}

TEST(TileGrid, NumbersItsCellsFromTheOriginAndWidensThemByTheOverlap) {
  const BoundingBox3D region({-5, 30, 0}, {10, 40, 100});
  const TileGrid grid(GridShape::Planar, region, 10, {0, 0, 0}, 0.2);
  const auto cells = grid.ListCells();
  ASSERT_EQ(cells.size(), 2U);
  EXPECT_EQ(grid.GetTileName(cells[0].index), L"Tile_-001_0003");
  EXPECT_EQ(cells[0].overlapBox.min, Vector3d(-6, 29, -10));
  EXPECT_EQ(cells[0].overlapBox.max, Vector3d(1, 41, 110));

  EXPECT_THAT(grid.FindOccupiedCells({{0.5, 35, 105}}), ElementsAre(true, true));
  EXPECT_THAT(grid.FindOccupiedCells({{1.5, 35, 0}, {-3, 35, 111}, {NAN, 35, 0}, {-1e300, 35, 0}}),
              ElementsAre(false, true));
  for (const double step : {0., -1., 1e-9, double{NAN}, double{INFINITY}}) {
    EXPECT_TRUE(TileGrid(GridShape::Cubic, region, step, {0, 0, 0}, 0.2).ListCells().empty());
  }
  EXPECT_EQ(automaticGridOrigin(GridShape::Cubic, region, 40, {0.05, 1, 0}),
            Vector3d(-18, 10, -10));
}

TEST(TileGrid, APointBelongsToTheCellsWhoseOverlapBoxHoldsItAndOnAFaceToOneOfThem) {
  // The region ends within cells on every side, and the points lie on every face, edge and corner
  // of the cells and beyond the region.
  const BoundingBox3D region({-5, 30, 0}, {25, 47.5, 12});
  const double step = 10;
  std::vector<Vector3d> points;
  for (double x = -15; x <= 35; x += 2.5) {
    for (double y = 20; y <= 55; y += 2.5) {
      for (const double z : {-3.0, 0.0, 6.0, 12.0, 15.0}) points.emplace_back(x, y, z);
    }
  }
  for (const GridShape shape : {GridShape::Planar, GridShape::Cubic}) {
    for (const double overlap : {0.0, 0.2}) {
      const TileGrid grid(shape, region, step, {0, 0, 0}, overlap);
      const auto cells = grid.ListCells();
      for (const Vector3d& point : points) {
        const std::vector<bool> occupied = grid.FindOccupiedCells({point});
        int owners = 0;
        int holders = 0;
        for (const TileCell& cell : cells) {
          const bool holds = boxContainsPoint(cell.overlapBox, point);
          const bool owns = occupied[grid.GetPosition(cell.index)];
          EXPECT_FALSE(owns && !holds) << point.transpose();
          owners += owns;
          holders += holds;
        }
        EXPECT_EQ(owners > 0, holders > 0) << point.transpose();
        if (overlap == 0) {
          EXPECT_LE(owners, 1) << point.transpose();
        }
      }
    }
  }
}

TEST(TileRegions, KeepWhatTouchesAnOutline) {
  const struct {
    std::vector<quiltmereSDK::Point2D> ring;
    bool kept;
  } cases[] = {{{{-9, -9}, {-9, 30}, {30, -9}}, true},
               {{{1, 1}, {1.5, 1}, {1, 1.5}}, true},
               {{{4, 0}, {0, 4}, {9, 9}}, true},
               {{{4.1, 0}, {0, 4.1}, {9, 9}}, false},
               {{{-2, -2}, {5, -2}, {5, -1}, {-1, -1}, {-1, 5}, {-2, 5}}, false},
               {{{7, 7}, {8, 8}}, true},
               {{}, true}};
  for (const auto& c : cases) {
    quiltmereSDK::Polygon2D polygon;
    polygon.GetExternalRing().points = c.ring;
    EXPECT_EQ(TileRegions({polygon}, 0, 1).Intersects({{0, 0, 0}, {2, 2, 1}}), c.kept)
        << &c - cases;
  }
}

TEST(TrackMemory, SharesTheCoveredPixelsAmongTheVisibleTracks) {
  core::CameraView view;
  view.id = 3;
  view.imageRect = {0, 0, 512, 512, true};
  view.farDepth = 2;
  std::vector<core::TrackPoint> tracks;
  for (const Vector3d& point : {Vector3d(5, 5, 1), {5, 300, 1}, {511, 511, 1}, {5, 5, 3}}) {
    tracks.emplace_back().position = point;
    tracks.back().observations = {3};
  }
  // Three cells of the first column and one of the last.
  const auto share = testing::FloatEq(4. * 128 * 128 / 3 / 64 * 1.75 * 1.95 / 1048576);
  EXPECT_THAT(ComputeTrackMemory(core::CameraViews({view}), tracks, 8),
              ElementsAre(share, share, share, 0));
}

TEST(WeightedPoints, SumAsAScanDoes) {
  // On whole numbers, so that many points lie on faces.
  const auto randomPoint = [] { return Vector3d((20 * Vector3d::Random()).array().round()); };
  std::vector<Vector3d> points = {{NAN, 0, 0}, {1e30, 0, 0}};
  std::vector<float> weights = {1, 1};
  for (int index = 0; index < 5000; ++index) {
    points.push_back(randomPoint());
    weights.push_back(static_cast<float>(index));
  }
  const WeightedPoints indexed(points, weights, {{-20, -20, -20}, {20, 20, 20}});
  for (int round = 0; round < 200; ++round) {
    BoundingBox3D box;
    for (int corner = 0; corner <= round % 9; ++corner) box.Extend(randomPoint());
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      sum += boxContainsPoint(box, points[i]) * weights[i];
    ASSERT_EQ(indexed.SumInBox(box), sum);
  }
}

}  // namespace
}  // namespace quiltmere::master
