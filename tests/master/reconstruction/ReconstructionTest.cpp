/*
 * Checks how a reconstruction divides a block into tiles, keeps that division across saving and
 * reopening, and looks after its folders. The tests put a synthetic survey into a block with
 * AddSurvey(), act on the reconstruction that R() gives, and read back tiles, region, files or
 * log. The log tells whether data were created or reused, so several tests empty it with Take()
 * just before the step they judge. SaveAndReopen() carries changes over, while a bare Reopen()
 * drops what was not saved.
 */
#include "foundation/platform/FileSystem.h"
#include "master/tiling/DivideTiling.h"
#include "tests/master/reconstruction/ReconstructionFixture.h"
#include "tests/support/PeakMemory.h"

namespace quiltmere::master {
namespace {

using testing::HasSubstr;
using testing::Not;
using ReconstructionTest = ReconstructionFixture;

constexpr char kCreatesData[] = "tiling begin create data";

// The largest photos that a group accepts take no longer to divide than ordinary ones: a camera's
// valid region was searched ring by ring, pixel by pixel.
TEST_F(ReconstructionTest, AFirstDivisionCostsTheSameForAnyPictureSize) {
  constexpr double kMostSeconds = 20;
  constexpr double kMostMegabytes = 1000;
  std::vector<std::size_t> tileCounts;
  for (const unsigned width : {6000U, 199998U}) {
    SCOPED_TRACE(width);
    AddSurvey(Frame::Ecef, width);
    const test::Cost cost = test::measure([&] { tileCounts.push_back(R().GetTiles().size()); });
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
  }
  // Picture size must not change the layout either, and a count above 1 rules out two equal but
  // undivided regions.
  EXPECT_EQ(tileCounts[0], tileCounts[1]);
  EXPECT_GT(tileCounts[0], 1U);
}

TEST_F(ReconstructionTest, TakesTheUtmZoneAndKeepsItWhenANewSystemIsUnusable) {
  AddSurvey();
  EXPECT_EQ(R().GetSpatialReference(), "EPSG:32632");
  // Holding a reference keeps this tile alive, so a new one cannot appear at the same address and
  // pass the pointer comparison below.
  const RefPtr<Tile> first = R().GetTiles()[0];

  EXPECT_FALSE(R().SetSpatialReference("no such system"));
  EXPECT_TRUE(R().SetSpatialReference("EPSG:32632"));
  // The minimum x of 1 exceeds the maximum of 0, so the box is refused with a log entry and the
  // tiles stay.
  R().SetBoundingBox({{1, 0, 0}, {0, 1, 1}});
  Tiling sameDivision = R().GetTiling();
  sameDivision.estimateMaximumMemoryUsage = 99;
  R().SetTiling(sameDivision);
  EXPECT_THAT(log_.Text(), HasSubstr("boundingbox is invalid"));
  EXPECT_EQ(R().GetTiles()[0], first.get());

  // Web Mercator stretches lengths by 1 / cos(latitude).
  ASSERT_TRUE(R().SetSpatialReference("EPSG:3857"));
  EXPECT_EQ(R().GetTiling().tileSize, 0);
  // The survey lies at 45 degrees north: 1 / cos(45) = 1.414.
  EXPECT_NEAR(R().GetUnitScale(), std::sqrt(2), 0.01);
  BoundingBox3D box;
  ASSERT_TRUE(R().GetBoundingBox(box));
  // Longitude 7 at 111,319.49 m per degree gives 779,236 m.
  EXPECT_NEAR(box.GetCenter().x(), 779236, 100);
}

/// Longitude and latitude in degrees of an earth-centred point near the ground, by Bowring's
/// formula, which is exact to far below a millimetre there.
Eigen::Vector2d geodeticOf(const Eigen::Vector3d& ecef) {
  constexpr double a = 6378137, f = 1 / 298.257223563;
  constexpr double b = a * (1 - f), e2 = f * (2 - f), ep2 = e2 / (1 - e2);
  const double p = std::hypot(ecef.x(), ecef.y());
  // Parametric latitude, from which the next step gets the geodetic one. Both use atan2, which
  // needs no division by p and so holds on the polar axis, where p is 0.
  const double theta = std::atan2(ecef.z() * a, p * b);
  const double latitude = std::atan2(ecef.z() + ep2 * b * std::pow(std::sin(theta), 3),
                                     p - e2 * a * std::pow(std::cos(theta), 3));
  return Eigen::Vector2d(std::atan2(ecef.y(), ecef.x()), latitude) * 180 / M_PI;
}

TEST_F(ReconstructionTest, AGeographicOneTakesTheShortWayAcrossTheAntimeridian) {
  // About 400 by 250 m, at 16.8 S; the antimeridian is 21 m east of its centre.
  survey_.latitude = -16.8;
  survey_.longitude = 179.9998;
  AddSurvey();
  ASSERT_TRUE(R().SetSpatialReference("EPSG:4326"));
  constexpr double kTileSize = 0.0005;
  SetTileSize(kTileSize);
  const TileList& tiles = R().GetTiles();
  ASSERT_FALSE(tiles.IsEmpty());
  EXPECT_EQ(R().GetTiling().tileSize, kTileSize);

  BoundingBox3D region;
  ASSERT_TRUE(R().GetBoundingBox(region));
  // The long way round would make the region nearly 360 degrees wide; the short way runs on past
  // 180 instead of jumping to -180.
  EXPECT_LT(region.max.x() - region.min.x(), 0.01);
  EXPECT_LT(region.max.y() - region.min.y(), 0.01);
  EXPECT_LT(region.min.x(), 180);
  EXPECT_GT(region.max.x(), 180);
  // Shifts a longitude by whole turns to the one nearest the region's centre. With a centre of
  // 179.9998, -179.9999 gives round(359.9997 / 360) = 1 and becomes 180.0001.
  const auto nearRegion = [&](double longitude) {
    return longitude + 360 * std::round((region.GetCenter().x() - longitude) / 360);
  };

  // Every tie point lies in the region and in one tile; no two tiles overlap.
  test::SyntheticSurvey inEcef = survey_;
  // geodeticOf() takes earth-centred positions, so the survey is built once more in that frame
  // from a copy of its settings.
  inEcef.frame = Frame::Ecef;
  const RefPtr<core::Calibration> truth = inEcef.Build();
  for (const auto& track : truth->tracks) {
    const Eigen::Vector2d place = geodeticOf(track.position);
    const Eigen::Vector2d point(nearRegion(place.x()), place.y());
    int holders = 0;
    for (const auto& tile : tiles) {
      const BoundingBox3D& box = tile->tileBox;
      // Lower faces belong to a tile and upper ones do not, so a point on a shared face is counted
      // once. Height plays no part.
      holders += (point.array() >= box.min.head<2>().array()).all() &&
                 (point.array() < box.max.head<2>().array()).all();
    }
    ASSERT_EQ(holders, 1) << point.transpose();
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    for (std::size_t j = i + 1; j < tiles.size(); ++j) {
      const BoundingBox3D common = intersectBoxes(tiles[i]->tileBox, tiles[j]->tileBox);
      // Neighbours may share a face, which has no width in one direction; only an overlap with
      // width in both counts.
      EXPECT_FALSE(common.IsValid() && (common.max - common.min).head<2>().minCoeff() > 0)
          << tiles[i]->GetName() << " and " << tiles[j]->GetName();
    }
  }

  // The outputs start from the middle of the survey, not from longitude 0.
  const RefPtr<Production> production =
      R().CreateProduction(L"P", ProductionRegion::UseBoundingBox);
  ASSERT_TRUE(production);
  const auto origin = production->GetSRSOrigin();
  ASSERT_TRUE(origin);
  // The origin may be given a whole turn away: -180.0001 differs from 179.9998 by -359.9999, and
  // the remainder of that by 360 is 0.0001.
  EXPECT_LT(std::abs(std::remainder(origin->x() - survey_.longitude, 360)), 0.003);
  EXPECT_NEAR(origin->y(), survey_.latitude, 0.003);
}

TEST_F(ReconstructionTest, AGeographicOneAroundAPoleStaysOnTheEarth) {
  // Some 22 m from the South Pole, so the survey surrounds it. The region must then end at exactly
  // -90 and stay within one turn of longitude.
  survey_.latitude = -89.9998;
  survey_.longitude = 0;
  AddSurvey();
  ASSERT_TRUE(R().SetSpatialReference("EPSG:4326"));
  BoundingBox3D region;
  ASSERT_TRUE(R().GetBoundingBox(region));
  ASSERT_TRUE(region.IsValid());
  EXPECT_EQ(region.min.y(), -90);
  EXPECT_LT(region.max.y(), -89.99);
  EXPECT_GE(region.min.x(), -180);
  EXPECT_LE(region.max.x(), 180);
}

TEST_F(ReconstructionTest, GeographicPhotosWithoutAnOriginGiveNone) {
  Block().SetPositioningType(PositioningType::Geographic);
  EXPECT_EQ(Reconstruction::Create(L"R", &Block()), nullptr);
}

TEST_F(ReconstructionTest, ANewLocalOneHasATileOfASuitableSize) {
  AddSurvey(Frame::Enu);
  ASSERT_EQ(R().GetTiles().size(), 1u);
  // 100 m above the ground at a focal length of 4000 pixels.
  double lower = 0, upper = 0;
  R().GetSuitableTileSize(lower, upper);
  // Height over focal length, 100 / 4000, gives 0.025 m per pixel; 3000 pixels make 75 m.
  EXPECT_NEAR(lower, 3000 * 0.025, 6);
  EXPECT_DOUBLE_EQ(upper, 2 * lower);

  const double memory = R().EstimateMaximumMemoryUsageForTiles(R().GetTiles());
  EXPECT_GE(memory, 5);
  EXPECT_EQ(R().GetTiling().estimateMaximumMemoryUsage, memory);
  EXPECT_DOUBLE_EQ(R().GetTileSizeByMaximumMemory(1000), 1.2 * R().GetROI().GetMaxLength());
}

TEST_F(ReconstructionTest, SettingThePrecisionKeepsTheOtherOptions) {
  const RefPtr<Reconstruction> reconstruction = new Reconstruction(L"R", &Block());
  ReconstructionOptions* options = reconstruction->GetReconstructionOptions();
  options->maxTextureSize = 8192;
  options->visibleTest = true;
  options->geometryPrecisionMode = GeometryPrecisionMode::Ultra;
  // The options go back to the object they came from, so taking them over must not reset the other
  // settings first.
  reconstruction->SetOptions(options);
  EXPECT_EQ(reconstruction->GetReconstructionOptions()->maxTextureSize.value_or(0), 8192);
  EXPECT_TRUE(reconstruction->GetReconstructionOptions()->visibleTest);
}

TEST_F(ReconstructionTest, IsDividedAgainAfterReopeningFromItsCachedData) {
  AddSurvey();
  SaveAndReopen();
  const std::size_t count = R().GetTiles().size();
  const BoundingBox3D region = R().GetROI();
  // Asking for the count above may log a division; only what follows has to be free of one.
  log_.Take();
  ExpectLayoutIsRight();
  EXPECT_EQ(R().GetTiling().tileSize, 80);
  EXPECT_THAT(log_.Text(), Not(HasSubstr("Begin divide tiles")));

  Reopen();
  SetTileSize(50);
  SaveAndReopen();
  EXPECT_GT(R().GetTiles().size(), count);
  EXPECT_EQ(R().GetROI().min, region.min);
  ExpectLayoutIsRight();

  Reopen();
  R().SetDescription(L"needs no tiling");
  SaveAndReopen();
  EXPECT_TRUE(R().GetDivideTiling());
  EXPECT_THAT(log_.Text(), Not(HasSubstr(kCreatesData)));

  const auto written = lastWriteTime(Survey().GetATFilePath());
  ASSERT_TRUE(project_->Save().Succeeded());
  EXPECT_EQ(lastWriteTime(Survey().GetATFilePath()), written);
}

TEST_F(ReconstructionTest, CachedDataNeverOutliveTheBlockTheyCameFrom) {
  AddSurvey();
  SaveAndReopen();
  const auto halveTracks = [&] {
    AeroTriangulation::Tracks tracks = *Survey().GetTracks();
    tracks.resize(tracks.size() / 2);
    Survey().SetTracks(tracks);
  };
  const auto expectNewData = [&](const char* when) {
    log_.Take();
    EXPECT_TRUE(R().GetDivideTiling());
    EXPECT_THAT(log_.Take(), HasSubstr(kCreatesData)) << when;
  };
  ASSERT_TRUE(R().GetDivideTiling());
  halveTracks();
  expectNewData("after an edit");
  // The data just made from the halved tracks must not serve the reopened block, which has the
  // full set again.
  Reopen();
  expectNewData("after the edit was dropped");
  halveTracks();
  SaveAndReopen();
  expectNewData("after an edit was saved");
}

TEST_F(ReconstructionTest, AFailedDivisionIsSavedWithoutTilesAndTriedAgain) {
  AddSurvey();
  SaveAndReopen();
  // A valid box, but in UTM metres it lies thousands of kilometres from the survey, whose northing
  // is near 5,000,000, so it holds no points.
  R().SetBoundingBox({{0, 0, 0}, {100, 100, 100}});
  SaveAndReopen();
  // With the log emptied here, the failure found below proves a new attempt after reopening. The
  // box itself is kept as set.
  log_.Take();
  EXPECT_EQ(R().GetROI().max.x(), 100);
  EXPECT_TRUE(R().GetTiles().IsEmpty());
  EXPECT_THAT(log_.Text(), HasSubstr("Dividing Tiles Failed"));
}

TEST_F(ReconstructionTest, SavingFailsWhileTilesPlyCannotBeWritten) {
  AddSurvey();
  // A file below it turns tiles.ply into a folder, so no file can be written under that name.
  test::writeBytes(work_ / "tiles.ply/obstacle", "");
  EXPECT_EQ(Survey().Save().code, ResultInfo::kWriteFailed);
  EXPECT_TRUE(pathExists(Survey().GetATFilePath()));

  removeAll(work_ / "tiles.ply");
  ASSERT_TRUE(Survey().Save().Succeeded());
  const std::size_t count = R().GetTiles().size();
  // Each tile is a box of 8 corners and 12 triangles, two per side. The line break stops 8 from
  // matching 80.
  EXPECT_THAT(test::readBytes(work_ / "tiles.ply"),
              testing::AllOf(HasSubstr(concat("element vertex ", 8 * count, "\n")),
                             HasSubstr(concat("element face ", 12 * count, "\n"))));
}

TEST_F(ReconstructionTest, StaysInItsFoldersWithARenamedBlockAndLeavesNoneToAClone) {
  AddSurvey();
  SaveAndReopen();
  const AeroTriangulation* clone = project_->CloneAT(L"Survey");
  ASSERT_TRUE(clone);
  EXPECT_TRUE(clone->GetReconstructions().empty());

  const Path tileFile = toPath(R().GetTiles()[0]->GetName()) / "camera.bin";
  const std::string views = test::readBytes(work_ / tileFile);
  Survey().SetName(L"Flight");
  SaveAndReopen();
  EXPECT_EQ(Block(L"Flight").GetReconstructions().size(), 1u);
  EXPECT_EQ(Block(L"Flight").GetReconstructions()[0]->GetReconstructionPath(), work_);
  // The folder keeps the block's first name; neither the new name nor the clone has one beside it.
  EXPECT_THAT(test::namesIn(folder_ / "Project/Intermediate/Reconstruction"),
              testing::ElementsAre("Survey"));
  EXPECT_EQ(test::readBytes(work_ / tileFile), views);
}

TEST_F(ReconstructionTest, RemovalDeletesItsOwnFoldersOnly) {
  AddSurvey();
  SaveAndReopen();
  test::writeBytes(results_ / "model.obj", "weeks of work");
  // Several of these names would resolve to a parent or neighbouring folder, so a removal by name
  // would delete files that belong to others.
  for (const wchar_t* name : {L"", L".", L"..", L"R/.", L"..\\Survey", L"Cache", L"IP"}) {
    EXPECT_EQ(Reconstruction::Create(name, &Survey()), nullptr);
    const RefPtr<Reconstruction> other = new Reconstruction(name, &Survey());
    EXPECT_FALSE(Survey().AddReconstruction(other.get()));
    EXPECT_TRUE(pathExists(results_ / "model.obj"));
  }

  // Keeps the object alive after the block lets go of it, for the calls below, which must not
  // bring its folders back.
  const RefPtr<Reconstruction> removed = &R();
  EXPECT_TRUE(Survey().RemoveReconstruction(removed.get()));
  EXPECT_FALSE(Survey().RemoveReconstruction(removed.get()));
  removed->SetRestrictions({});
  removed->UpdateTileData();
  EXPECT_FALSE(pathExists(work_) || pathExists(results_));
  SaveAndReopen();
  EXPECT_TRUE(Survey().GetReconstructions().empty());
}

}  // namespace
}  // namespace quiltmere::master
