/*
 * Checks which photos and pairs end up in the files written for each tile, and the geometry that
 * this rests on. Some tests run UpdateTileData on a synthetic survey and compare the stored files
 * with the fixture's brute-force search; others hand SaveTilesLayout views, points or boxes chosen
 * so that the result can be worked out by hand. The frustum and the sampling of constraints are
 * also tested alone, without a project.
 */
#include "core/camera/ViewFiles.h"
#include "core/geodesy/SRSTransformation.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/TreeFile.h"
#include "master/reconstruction/Frustum.h"
#include "master/tiling/DivideTiling.h"
#include "tests/master/reconstruction/ReconstructionFixture.h"

namespace quiltmere::master {
namespace {

using testing::HasSubstr;
using LayoutTest = ReconstructionFixture;

/// At the origin, looking along z; it sees x and y from 0 to the depth.
core::CameraView viewAlongZ(int id, double nearDepth, double farDepth) {
  core::CameraView view;
  view.id = id;
  view.photoFile = L"照片/" + std::to_wstring(id) + L".jpg";
  view.rect = view.fullRect = {0, 0, 101, 101, true};
  // The focal length is 100 and the principal point is pixel 0, so a point lands on pixel 100 * x
  // / z. For x = z that is 100, the last of 101 columns, and a negative x falls outside.
  view.projection =
      core::CameraProjection(Eigen::Matrix3d(Eigen::Vector3d(100, 100, 1).asDiagonal()));
  view.nearDepth = nearDepth;
  view.farDepth = farDepth;
  return view;
}

TEST_F(LayoutTest, EqualsBruteForceInEveryMode) {
  for (const Frame frame : {Frame::Enu, Frame::Ecef}) {
    AddSurvey(frame);
    for (const auto mode : {TilingMode::NoTiling, TilingMode::PlanarGrid, TilingMode::CubicGrid}) {
      Tiling tiling;
      tiling.mode = mode;
      tiling.tileSize = 60;
      // One reconstruction goes through all three modes, so each update must replace the tiles of
      // the mode before.
      R().SetTiling(tiling);
      ASSERT_TRUE(R().UpdateTileData());
      ExpectLayoutIsRight();
    }
  }
}

TEST_F(LayoutTest, TilesAtTheBorderOfAClientRegionLiveOnlyOnPointsInTheirOverlap) {
  AddSurvey(Frame::Enu);
  BoundingBox3D survey;
  ASSERT_TRUE(R().GetBoundingBox(survey));
  const Eigen::Vector3d inset(60, 40, 0);
  const BoundingBox3D region(survey.min + inset, survey.max - inset);
  // The region ends half a metre past a grid line on the upper sides, so that the tiles there are
  // thin, while the points beyond them fill the rest of their cells.
  constexpr double kStep = 40;
  for (const double overlap : {0.0, 0.01}) {
    SCOPED_TRACE(overlap);
    Tiling tiling;
    tiling.mode = TilingMode::PlanarGrid;
    tiling.oriMode = OriginMode::Custom;
    tiling.tileSize = kStep;
    tiling.overlapRatio = overlap;
    // Grid lines lie 40 m apart, so the twentieth from this origin is at 800 m, half a metre short
    // of region.max in x and y. ExpectLayoutIsRight fails on a tile without a visible point in its
    // overlap box, so points beyond the region must not keep such a thin tile alive.
    tiling.origin =
        region.max - Eigen::Vector3d(20 * kStep + 0.5, 20 * kStep + 0.5, region.max.z());
    R().SetTiling(tiling);
    R().SetBoundingBox(region);
    ASSERT_TRUE(R().UpdateTileData());
    ExpectLayoutIsRight();
  }
}

TEST(Frustum, RejectsWhatLiesBeyondAnyOfItsPlanes) {
  const Frustum frustum(viewAlongZ(0, 10, 20));
  // This box has all its corners outside the frustum and still overlaps, as it encloses it.
  EXPECT_TRUE(frustum.OverlapsBox({{-99, -99, -99}, {99, 99, 99}}));
  EXPECT_TRUE(frustum.OverlapsBox({{5, 5, 15}, {5, 5, 15}}));
  // Touching the near plane at 10 or the far plane at 20 is not enough.
  EXPECT_FALSE(frustum.OverlapsBox({{1, 1, 5}, {2, 2, 10}}));
  EXPECT_FALSE(frustum.OverlapsBox({{1, 1, 20}, {2, 2, 25}}));
  // The depths fit, but the side plane cuts these off: at z = 14 the view reaches only to about
  // 14, short of 15.
  EXPECT_FALSE(frustum.OverlapsBox({{15, 1, 11}, {19, 2, 14}}));
  EXPECT_FALSE(frustum.OverlapsBox({{1, 15, 11}, {2, 19, 14}}));
}

TEST_F(LayoutTest, CopesWithOddViewsPointsAndTiles) {
  AddSurvey(Frame::Enu);
  // View 7 alone sees the point at depth 10, and view 5 alone the one at depth 20. View 3 has an
  // empty depth range, and the point with a NaN coordinate must count for nothing.
  const core::CameraViews views({viewAlongZ(7, 0, 15), viewAlongZ(3, 0, 0), viewAlongZ(5, 16, 30)});
  core::GraphCameras graph;
  graph.viewPairs = {{3, 7}, {5, 7}};
  std::vector<core::TrackPoint> tracks(3);
  tracks[0].position = {1, 1, 10};
  tracks[1].position = {1, NAN, 10};
  tracks[2].position = {2, 2, 20};
  TileList tiles(&R());
  for (const BoundingBox3D& box :
       {BoundingBox3D({2, 2, 20}, {0, 0, 0}), BoundingBox3D({5, 5, 5}, {6, 6, 6})}) {
    // The first box has its corners swapped and must still take in the points between them, even
    // the one on its corner. The second holds no point.
    Tile* tile = Tile::Create(&R());
    tile->SetName(std::to_wstring(tiles.size()));
    tile->overlapBox = box;
    tiles.Add(tile);
  }
  const auto save = [&] {
    return R().SaveTilesLayout(tiles, views, graph, tracks, work_, PhotoList::Write);
  };

  ASSERT_TRUE(save());
  // The order is that of `views`, not of the ids. Although both views are in the tile, the pair
  // {5, 7} is not stored, since no single point is seen by both.
  EXPECT_EQ(test::readBytes(work_ / "0/photos.txt"), "7|照片/7.jpg\n5|照片/5.jpg\n");
  core::GraphCameras stored;
  ASSERT_TRUE(readGraphCameras(stored, work_ / "0/matchpairs.bin"));
  EXPECT_TRUE(stored.viewPairs.empty());
  EXPECT_TRUE(StoredViews(*tiles[1]).empty());

  // An ordinary file now sits where the tile's folder would go. `save` captures by reference, so
  // it sees each new name.
  test::writeBytes(work_ / "file", "");
  tiles[1]->SetName(L"file");
  EXPECT_FALSE(save());
  EXPECT_THAT(log_.Text(), HasSubstr("save camera view failed!:"));
  tiles[1]->SetName(L"../outside");
  EXPECT_FALSE(save());
  EXPECT_FALSE(pathExists(work_ / "../outside"));
}

TEST_F(LayoutTest, ConstraintsStandInForMissingTiePoints) {
  AddSurvey();
  // Without a polygon there is nothing to store, hence no RC.bin.
  R().GetConstraints().push_back(new ReconstructionConstraint);
  ASSERT_TRUE(R().UpdateTileData());
  EXPECT_FALSE(pathExists(work_ / "RC.bin"));

  const Eigen::Vector3d ground = R().GetOutputTransformation()->Transform({0, 0, 300});
  R().GetConstraints().push_back(squareConstraint(ground, 1, 0.01));
  R().SetRestrictions({});
  ASSERT_TRUE(R().UpdateTileData());
  Tree file;
  ASSERT_TRUE(loadPropertyTree(work_ / "RC.bin", file, Storage::Enciphered));
  // get_child takes the first entry, which is the square: the empty constraint listed before it
  // was left out.
  const Tree& entry = file.get_child("ReconstructionConstraints.ReconstructionConstraint");
  EXPECT_EQ(entry.get<double>("Resolution"), 0.01);
  EXPECT_EQ(entry.get_child("Polygon.ExternalRing.LinearRing3D").count("Points"), 4u);

  TileList whole(&R());
  whole.Add(R().GetTiles()[0]->Clone());
  whole[0]->overlapBox = R().GetROI();
  const RefPtr<DivideTiling> tiling = R().GetDivideTiling();
  // No tracks are passed, so only samples of the square can bring photos into this tile.
  ASSERT_TRUE(R().SaveTilesLayout(whole, tiling->GetCameraViews(), {}, {}, work_, PhotoList::Omit));
  // The photos within 75 m to the east or west, and 50 m to the north or south.
  const std::set<int> seers = StoredViews(*whole[0]);
  EXPECT_THAT(seers, testing::IsSupersetOf({8, 9, 14, 15}));
  EXPECT_LE(seers.size(), 8u);
}

TEST(Constraint, IsSampledByAreaInsideTheBoxAndRepeatably) {
  const auto sample = [](double resolution, const BoundingBox3D& box) {
    const ConstraintList constraints = {squareConstraint({0, 0, 5}, 100, resolution)};
    convertPolygon2Mesh(constraints);
    // Converting twice must not add the mesh again, or the counts below would change.
    convertPolygon2Mesh(constraints);
    std::vector<Eigen::Vector3d> points;
    samplePoints(constraints, points, box);
    return points;
  };
  const BoundingBox3D all({-1, -1, 0}, {101, 101, 10});
  // The counts fit one point per (64 * resolution)^2 of area: 100 * 100 / 32^2 = 9.77 gives nine.
  EXPECT_EQ(sample(0.5, all).size(), 9u);
  EXPECT_EQ(sample(0.5, all), sample(0.5, all));
  EXPECT_TRUE(sample(0, all).empty());

  const auto strip = sample(1.0 / 64, {{-1, -1, 0}, {30, 101, 10}});
  // At 1/64 a point stands for one square metre, and the box leaves 30 by 100 m. Scattering points
  // over the whole square at random and dropping those outside would let the count vary by about
  // 46.
  ASSERT_NEAR(strip.size(), 3000, 1);
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  for (const auto& point : strip) mean += point / strip.size();
  EXPECT_LT((mean - Eigen::Vector3d(15, 50, 5)).norm(), 2);
}

}  // namespace
}  // namespace quiltmere::master
