/*
 * Checks the parts from which a tiling is built: the bounding box of the tracks, the grid and its
 * occupied cells, the outlines that restrict it, the memory share of each track and the sums of
 * weights in a box. Small cases pin down exact numbers. For the grid's cells, the track memory and
 * the weighted points, a slow and direct count over all points also serves as the reference, so a
 * change to a fast method must keep its results equal to that count.
 */
#include <algorithm>
#include <random>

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
  // The third point must be ignored altogether: its y is infinite, and its x of 5000 would
  // otherwise stretch the box.
  const std::vector<Vector3d> points = {{1003.4, 1, 1}, {1017.2, 2, 2}, {5000, INFINITY, 0}};
  const auto boxOf = [](const std::vector<Vector3d>& some, bool geographic) {
    return computeTrackBoundingBox(some, {0.05, 0.3, 0}, nullptr, nullptr, nullptr, geographic);
  };
  // The geographic bounds of x and y come out on whole tens, while z, with a resolution of 0,
  // keeps 1 and 2. Without the geographic flag y is only lowered by 0.0075, which is 0.3 / 40.
  EXPECT_EQ(boxOf(points, true).min, Vector3d(990, -80, 1));
  EXPECT_EQ(boxOf(points, true).max, Vector3d(1030, 80, 2));
  EXPECT_DOUBLE_EQ(boxOf(points, false).min.y(), 0.9925);
  EXPECT_EQ(boxOf({}, true).min, BoundingBox3D().min);
}

TEST(TileGrid, NumbersItsCellsFromTheOriginAndWidensThemByTheOverlap) {
  const BoundingBox3D region({-5, 30, 0}, {10, 40, 100});
  // Cells are cut to the region and then widened by half the overlap on each side. The first cell
  // spans -10 to 0 in x, is cut to -5 to 0 and widened by 0.1 * 10 to -6 to 1. In z the planar
  // grid takes the whole height, so the margin is 0.1 * 100 = 10. The end of the region at x = 10
  // opens no third cell.
  const TileGrid grid(GridShape::Planar, region, 10, {0, 0, 0}, 0.2);
  const auto cells = grid.ListCells();
  ASSERT_EQ(cells.size(), 2U);
  EXPECT_EQ(grid.GetTileName(cells[0].index), L"Tile_-001_0003");
  EXPECT_EQ(cells[0].overlapBox.min, Vector3d(-6, 29, -10));
  EXPECT_EQ(cells[0].overlapBox.max, Vector3d(1, 41, 110));

  // At x = 0.5 the point lies in both overlap boxes, which meet between -1 and 1. Below, 1.5
  // reaches only the second cell, z = 111 is above the margin, and NaN or a huge coordinate must
  // occupy nothing.
  EXPECT_THAT(grid.FindOccupiedCells({{0.5, 35, 105}}), ElementsAre(true, true));
  EXPECT_THAT(grid.FindOccupiedCells({{1.5, 35, 0}, {-3, 35, 111}, {NAN, 35, 0}, {-1e300, 35, 0}}),
              ElementsAre(false, true));
  // A step that is zero, negative, not finite or so small that the cells would be countless gives
  // an empty grid.
  for (const double step : {0., -1., 1e-9, double{NAN}, double{INFINITY}}) {
    EXPECT_TRUE(TileGrid(GridShape::Cubic, region, step, {0, 0, 0}, 0.2).ListCells().empty());
  }
  // Whole cells centred on the region would start at 2.5 - 20 = -17.5 in x, 35 - 20 = 15 in y and,
  // with three cells over the height, 50 - 60 = -10 in z. The expected x and y are these values
  // rounded down.
  EXPECT_EQ(automaticGridOrigin(GridShape::Cubic, region, 40, {0.05, 1, 0}),
            Vector3d(-18, 10, -10));
}

TEST(TileGrid, APointBelongsToTheCellsWhoseOverlapBoxHoldsItAndOnAFaceToOneOfThem) {
  // The region ends within cells on every side, and the points lie on every face, edge and corner
  // of the cells and beyond the region.
  const BoundingBox3D region({-5, 30, 0}, {25, 47.5, 12});
  const double step = 10;
  std::vector<Vector3d> points;
  // Steps of 2.5 are exact in binary, so the points hit the faces exactly and do not just come
  // near them.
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
          // The occupied flags follow the order of the cells, and GetPosition turns a cell's index
          // into its place there.
          const bool owns = occupied[grid.GetPosition(cell.index)];
          EXPECT_FALSE(owns && !holds) << point.transpose();
          owners += owns;
          holders += holds;
        }
        EXPECT_EQ(owners > 0, holders > 0) << point.transpose();
        // Without overlap the closed boxes of two neighbours both hold a point on their common
        // face, yet only one cell may own it. Otherwise such a point would be counted twice.
        if (overlap == 0) {
          EXPECT_LE(owners, 1) << point.transpose();
        }
      }
    }
  }
}

TEST(TileRegions, KeepWhatTouchesAnOutline) {
  // The box covers 0 to 2 in x and y. The edge x + y = 4 touches its corner (2, 2), while 4.1 just
  // misses it. The L-shaped ring passes round the box, so comparing bounding boxes would not be
  // enough. Rings of two or no points enclose nothing and therefore restrict nothing.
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
  view.rect = {0, 0, 512, 512, true};
  view.farDepth = 2;
  std::vector<core::TrackPoint> tracks;
  // In cells of 128 pixels, y = 5 and y = 300 fall in rows 0 and 2 of the first column, and the
  // row between them counts as covered too. The last point lies beyond the far depth of 2 and gets
  // no share.
  for (const Vector3d& point : {Vector3d(5, 5, 1), {5, 300, 1}, {511, 511, 1}, {5, 5, 3}}) {
    tracks.emplace_back().position = point;
    tracks.back().observations = {3};
  }
  // Three cells of the first column and one of the last.
  const auto share = testing::FloatEq(4. * 128 * 128 / 3 / 64 * 1.75 * 1.95 / 1048576);
  EXPECT_THAT(ComputeTrackMemory(core::CameraViews({view}), tracks, 8),
              ElementsAre(share, share, share, 0));
}

TEST(TrackMemory, EqualsACountViewByViewOverManyTracks) {
  // Sizes that are not whole numbers of cells, one narrower than a cell, and an id of no view.
  const struct {
    std::int32_t id;
    // A width of 1000 gives 1000 / 128 = 7 columns, each stretched to about 142.9 pixels. The view
    // of 100 by 90 still gets one cell.
    int width, height;
  } sizes[] = {{1, 1000, 700}, {4, 300, 5000}, {9, 100, 90}, {12, 6000, 4000}};
  std::vector<core::CameraView> views;
  for (const auto& size : sizes) {
    views.emplace_back().id = size.id;
    views.back().rect = {0, 0, size.width, size.height, true};
    views.back().farDepth = 2;
  }
  std::mt19937 random(7);
  const auto uniform = [&](double lowest, double highest) {
    return std::uniform_real_distribution<double>(lowest, highest)(random);
  };
  // Enough for many batches on many threads, with a few tracks beyond the far depth.
  std::vector<core::TrackPoint> tracks(100'000);
  for (core::TrackPoint& track : tracks) {
    const double depth = random() % 50 == 0 ? 3 : 1;
    // Scaling the whole vector leaves the projected pixel unchanged, so a track at depth 3 is
    // hidden by its depth alone.
    track.position = Vector3d(uniform(-100, 6100), uniform(-100, 5100), 1) * depth;
    for (const std::int32_t id : {1, 4, 9, 12, 30}) {
      if (random() % 3 == 0) track.observations.push_back(id);
    }
  }

  std::vector<float> expected(tracks.size(), 0);
  for (const core::CameraView& view : views) {
    const int width = view.rect.width, height = view.rect.height;
    const int columns = std::max(1, width / 128), rows = std::max(1, height / 128);
    // An untouched column keeps top = rows and bottom = 0, a negative height that the sum below
    // turns into 0.
    std::vector<int> top(columns, rows), bottom(columns, 0);
    std::vector<std::size_t> seen;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const Vector3d& p = tracks[i].position;
      const auto& ids = tracks[i].observations;
      const double x = p.x() / p.z(), y = p.y() / p.z();
      if (std::find(ids.begin(), ids.end(), view.id) == ids.end() || x < 0 || x > width - 1 ||
          y < 0 || y > height - 1 || p.z() > view.farDepth) {
        continue;
      }
      const int column = static_cast<int>(x / (1.0 * width / columns));
      const int row = static_cast<int>(y / (1.0 * height / rows));
      top[column] = std::min(top[column], row);
      bottom[column] = std::max(bottom[column], row + 1);
      seen.push_back(i);
    }
    double cells = 0;
    for (int column = 0; column < columns; ++column)
      cells += std::max(0, bottom[column] - top[column]);
    const double coverage = cells / (rows * columns);
    // When no track is seen this divides by zero, but the result is then never used, because the
    // loop below has nothing to visit.
    const auto weight =
        static_cast<float>(coverage * width * height / seen.size() / 64 * 1.75 * 1.95 / 1048576);
    // A track seen in several views keeps its largest share, not the sum.
    for (const std::size_t i : seen) expected[i] = std::max(expected[i], weight);
  }

  const std::vector<float> memory = ComputeTrackMemory(core::CameraViews(views), tracks, 8);
  ASSERT_EQ(memory.size(), expected.size());
  for (std::size_t i = 0; i < memory.size(); ++i)
    ASSERT_THAT(memory[i], testing::FloatEq(expected[i])) << i;
}

TEST(WeightedPoints, SumAsAScanDoes) {
  // On whole numbers, so that many points lie on faces.
  const auto randomPoint = [] { return Vector3d((20 * Vector3d::Random()).array().round()); };
  // Neither point can lie in a box drawn below, so their weights of 1 must never appear in a sum.
  std::vector<Vector3d> points = {{NAN, 0, 0}, {1e30, 0, 0}};
  std::vector<float> weights = {1, 1};
  for (int index = 0; index < 5000; ++index) {
    points.push_back(randomPoint());
    weights.push_back(static_cast<float>(index));
  }
  const WeightedPoints indexed(points, weights, {{-20, -20, -20}, {20, 20, 20}});
  for (int round = 0; round < 200; ++round) {
    BoundingBox3D box;
    // Uses one to nine corners; a single one gives a box without extent, which still holds the
    // points at that place.
    for (int corner = 0; corner <= round % 9; ++corner) box.Extend(randomPoint());
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      sum += boxContainsPoint(box, points[i]) * weights[i];
    // Exact equality is possible because the weights are whole numbers and their total,
    // 12,497,500, stays below 2^24, so the order of adding cannot matter.
    ASSERT_EQ(indexed.SumInBox(box), sum);
  }
}

}  // namespace
}  // namespace quiltmere::master
