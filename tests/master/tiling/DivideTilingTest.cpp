/*
 * Checks how a survey's tracks become the data of a tiling, how that data is divided into tiles,
 * and how a tile size is found for a memory budget. The tests add a synthetic survey through the
 * fixture, take a tiling from MakeTiling and usually divide it with Divide, which passes the tile
 * size through the reconstruction's own tiling settings. Those settings outlast a call, so the
 * order in which a test changes mode, size and region matters. Tests of the stored data save and
 * reopen the project, then look in the captured log to see whether the files were loaded or the
 * data made again.
 */
#include <chrono>
#include <string>
#include <tuple>

#include <boost/filesystem/operations.hpp>

#include "core/camera/TracksFile.h"
#include "master/reconstruction/Boxes.h"
#include "master/tiling/DivideTiling.h"
#include "tests/master/reconstruction/ReconstructionFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PeakMemory.h"

namespace quiltmere::master {
namespace {

using Eigen::Vector3d;
using testing::HasSubstr;

class DivideTilingTest : public ReconstructionFixture {
 protected:
  // Throws with the captured log as its message, because a fatal gtest assertion cannot be used in
  // a function that returns a value. The region starts as the reconstruction's own; a test that
  // needs another calls SetRegion afterwards.
  RefPtr<DivideTiling> MakeTiling() {
    RefPtr<DivideTiling> tiling = DivideTiling::Create(&R());
    if (!tiling) throw std::runtime_error(log_.Text());
    tiling->SetRegion(R().GetROI());
    return tiling;
  }

  // Leaves the size in the reconstruction's settings, where the division may raise it; the test of
  // the smallest step reads it back from there. A failed division is recorded but does not stop
  // the test, so the caller still gets the list.
  TileList Divide(DivideTiling& tiling, double size, EmptyTiles emptyTiles = EmptyTiles::Discard) {
    R().GetTiling().tileSize = size;
    TileList tiles(&R());
    EXPECT_TRUE(tiling.Divide(tiles, emptyTiles));
    return tiles;
  }

  /// Gives the block a stored scan whose points all lie at one place.
  void AddScan(const Vector3d& place, std::size_t count) {
    const RefPtr<PointClouds> clouds = PointClouds::Create(project_.get());
    PointCloud& cloud = addCloud(*clouds, "");
    // With identical positions a box holds either the whole scan or none of it, so the count
    // expected for a tile is either this number or zero.
    cloud.GetScans()[0]->GetPoints().positions.assign(count, place);
    cloud.GetScans()[0]->SetNumPoints(count);
    ASSERT_TRUE(cloud.SavePoints());
    Survey().SetPointClouds(clouds.get());
  }
};

TEST_F(DivideTilingTest, GeographicDataAreInTheEnuFrameAndTheRegionInTheOutputFrame) {
  EXPECT_EQ(DivideTiling::Create(nullptr), nullptr);
  AddSurvey();
  const auto tiling = MakeTiling();
  EXPECT_EQ(tiling->GetCameraViews().size(), 24U);
  // The five control points join the tie points.
  ASSERT_EQ(tiling->GetTracks().size(), 2005U);
  for (const auto& track : tiling->GetTracks()) {
    ASSERT_NEAR(track.position.z(), 300, 5.1);
    ASSERT_NEAR(track.sampling, 8 * 0.025, 0.02);
  }
  // 45 N 7 E in UTM zone 32.
  EXPECT_LT((R().GetROI().GetCenter() - Vector3d(342369, 4984896, 300)).norm(), 5);
  // The lower corner equals its own rounding, so the region has to start on whole coordinates.
  EXPECT_EQ(R().GetROI().min, R().GetROI().min.array().round().matrix());
}

TEST_F(DivideTilingTest, TilesPartitionTheRegionAndOnlyEmptyOnesAreDiscarded) {
  AddSurvey();
  const auto tiling = MakeTiling();
  // Lowering x by 90.3 and z by 70.1 adds space without tracks, which gives the division empty
  // tiles to discard. The odd amounts also keep the sides from being whole multiples of 41.7.
  const BoundingBox3D region(R().GetROI().min - Vector3d(90.3, 0, 70.1), R().GetROI().max);
  tiling->SetRegion(region);
  for (const TilingMode mode : {TilingMode::PlanarGrid, TilingMode::CubicGrid}) {
    R().GetTiling().mode = mode;
    const TileList all = Divide(*tiling, 41.7, EmptyTiles::Keep);
    // Three checks together prove a partition: each box lies inside the region, no two boxes share
    // volume, and the volumes add up to that of the region. Dropping one would let gaps or
    // overlaps through.
    double volume = 0;
    std::vector<std::wstring> occupied;
    for (const auto& tile : all) {
      const BoundingBox3D& box = tile->tileBox;
      volume += (box.max - box.min).prod();
      EXPECT_TRUE(boxContainsPoint(region, box.min) && boxContainsPoint(region, box.max));
      for (const auto& other : all) {
        const BoundingBox3D common = intersectBoxes(box, other->tileBox);
        // Neighbours that share a face have a common box of zero thickness, which does not count
        // as an overlap. Only a tile compared with itself may give a positive extent on all three
        // axes.
        EXPECT_EQ((common.max - common.min).minCoeff() > 0, tile == other);
      }
      const auto& points = tiling->GetTracksInOutputFrame();
      // The overlap box decides, not the tile box: a tile with no track of its own is still kept
      // when one lies in its margin.
      const auto inside = [&](const Vector3d& p) { return boxContainsPoint(tile->overlapBox, p); };
      if (std::any_of(points.begin(), points.end(), inside)) occupied.push_back(tile->GetName());
    }
    EXPECT_NEAR(volume / (region.max - region.min).prod(), 1, 1e-9);

    std::vector<std::wstring> kept;
    for (const auto& tile : Divide(*tiling, 41.7)) kept.push_back(tile->GetName());
    // Comparing the vectors also checks the order, so discarding must leave the remaining tiles in
    // the sequence they had.
    EXPECT_EQ(kept, occupied);
    EXPECT_LT(kept.size(), all.size());
  }
}

TEST_F(DivideTilingTest, FollowsACustomOriginRestrictionsAndTheSmallestStep) {
  AddSurvey(Frame::Enu);
  const auto tiling = MakeTiling();
  R().GetTiling() = {OriginMode::Custom, TilingMode::PlanarGrid};
  const RestrictionList restrictions = {new ReconstructionRestriction,
                                        new ReconstructionRestriction};
  // With steps of 50, x from -30 to -20 falls in column -1 and y from 20 to 30 in row 0, hence
  // Tile_-001_0000. The second ring has only two points and encloses nothing, so it must not bring
  // in Tile_0000_0000, where it lies.
  restrictions[0]->polygon.GetExternalRing().points = {{-30, 20}, {-20, 20}, {-20, 30}};
  restrictions[1]->polygon.GetExternalRing().points = {{20, 20}, {30, 30}};
  tiling->SetRestrictions(restrictions);
  const TileList tiles = Divide(*tiling, 50);
  ASSERT_EQ(tiles.size(), 1U);
  EXPECT_EQ(tiles[0]->GetName(), L"Tile_-001_0000");

  tiling->SetRegion({{-500, -200, 0}, {500, 200, 400}});
  // The region is 1000 long and the step is expected to be raised from 0.001 to 2, a
  // five-hundredth of that length. The raised value is written back to the settings.
  Divide(*tiling, 0.001, EmptyTiles::Keep);
  EXPECT_EQ(R().GetTiling().tileSize, 2);

  R().GetTiling().mode = TilingMode::NoTiling;
  // This small box near the ground holds no tracks, and the division has to fail even though empty
  // tiles are to be kept.
  tiling->SetRegion({{0, 0, 0}, {1, 1, 1}});
  TileList none(&R());
  EXPECT_FALSE(tiling->Divide(none, EmptyTiles::Keep));
  EXPECT_THAT(log_.Text(), HasSubstr("there is no points in bbox"));
}

TEST_F(DivideTilingTest, MakesItsDataAgainWhenAnyFileIsOldOrDamaged) {
  AddSurvey();
  SaveAndReopen();
  // Reports whether the stored data were used. A run that rejects them also writes them anew, so
  // each call leaves good files for the next one. The log is emptied first so that only this run's
  // messages count.
  const auto isLoaded = [&] {
    log_.Take();
    EXPECT_EQ(MakeTiling()->GetTracks().size(), 2005U);
    return log_.Text().find("tiling begin create data") == std::string::npos;
  };
  const std::time_t past = std::time(nullptr) - 100;
  // Dating the block's file 100 seconds back makes files written from now on clearly newer than
  // it, even where times are kept in whole seconds.
  boost::filesystem::last_write_time(Survey().GetATFilePath(), past);
  for (const char* name : {"cameraViews.bin", "tracks.bin", "pairs.bin"}) {
    SCOPED_TRACE(name);
    // The file gets the very time of the block's file, so being equally old is already enough for
    // it to be rejected.
    boost::filesystem::last_write_time(work_ / name, past);
    EXPECT_FALSE(isLoaded());
    // The call before has just replaced the file, so its age is no longer a reason to reject it
    // and the missing last byte is what is tested.
    boost::filesystem::resize_file(work_ / name, boost::filesystem::file_size(work_ / name) - 1);
    EXPECT_FALSE(isLoaded());
    EXPECT_TRUE(isLoaded());
  }
}

TEST_F(DivideTilingTest, DividesAlikeFromNewDataAndFromItsFilesAtSurveyCoordinates) {
  // Where a 32-bit float steps by half a metre.
  AddLocalSurveyAround({512000, 5012000, 0});
  SetTileSize(20);
  SaveAndReopen();
  struct Division {
    std::vector<Vector3d> trackPositions;
    std::vector<std::tuple<std::wstring, BoundingBox3D, BoundingBox3D, std::set<int>>> tiles;
  };
  // Divides at a size other than the saved one and returns plain copies, which outlive the Reopen
  // between two calls. The expected step is the log message that tells which way the data came.
  const auto divide = [&](const char* expectedStep) {
    log_.Take();
    Division division;
    // The tiles in the document are those of the saved tile size.
    SetTileSize(15);
    EXPECT_TRUE(R().UpdateTileData());
    EXPECT_THAT(log_.Text(), HasSubstr(expectedStep));
    for (const auto& track : R().GetDivideTiling()->GetTracks()) {
      division.trackPositions.push_back(track.position);
    }
    for (const auto& tile : R().GetTiles()) {
      division.tiles.emplace_back(tile->GetName(), tile->tileBox, tile->overlapBox,
                                  StoredViews(*tile));
    }
    return division;
  };

  // The data that the save left are older than the block, so they are made afresh.
  boost::filesystem::last_write_time(work_ / "tracks.bin", std::time(nullptr) - 100);
  const Division fresh = divide("tiling begin create data");
  Reopen();
  const Division reread = divide("tiling begin load data");
  // The log still holds the messages of the second division, because the lambda empties it only at
  // its start.
  EXPECT_THAT(log_.Text(), testing::Not(HasSubstr("tiling begin create data")));

  ASSERT_EQ(reread.trackPositions.size(), fresh.trackPositions.size());
  for (std::size_t i = 0; i < fresh.trackPositions.size(); ++i) {
    // Guards the comparison below: with small coordinates even rounded positions would pass the
    // limit of 0.001. The positions may differ by less than that, but the boxes further down must
    // agree exactly.
    ASSERT_GT(fresh.trackPositions[i].y(), 5e6);
    ASSERT_LT((reread.trackPositions[i] - fresh.trackPositions[i]).norm(), 0.001) << i;
  }
  EXPECT_GT(fresh.tiles.size(), 150U);
  ASSERT_EQ(reread.tiles.size(), fresh.tiles.size());
  for (std::size_t i = 0; i < fresh.tiles.size(); ++i) {
    const auto& [name, tileBox, overlapBox, views] = fresh.tiles[i];
    SCOPED_TRACE(concat(name));
    const auto& [rereadName, rereadTileBox, rereadOverlapBox, rereadViews] = reread.tiles[i];
    EXPECT_EQ(rereadName, name);
    EXPECT_EQ(rereadTileBox.min, tileBox.min);
    EXPECT_EQ(rereadTileBox.max, tileBox.max);
    EXPECT_EQ(rereadOverlapBox.min, overlapBox.min);
    EXPECT_EQ(rereadOverlapBox.max, overlapBox.max);
    EXPECT_EQ(rereadViews, views);
  }

  // Files that an earlier version wrote, with rounded positions, are not taken.
  core::TracksPlyOptions rounded;
  rounded.singlePrecision = true;
  ASSERT_TRUE(core::writeTracks(R().GetDivideTiling()->GetTracks(), work_ / "tracks.bin",
                                core::TracksFileForm::Enciphered, rounded));
  Reopen();
  // The file was just written and is undamaged, so its precision is the reason to make the data
  // again. Exact equality also shows that making them twice gives the same positions.
  EXPECT_EQ(divide("tiling begin create data").trackPositions, fresh.trackPositions);
}

TEST_F(DivideTilingTest, TheSizeFoundFitsTheBudgetAndFollowsThePrecision) {
  AddSurvey();
  const auto tiling = MakeTiling();
  const auto memoryAt = [&](double size) {
    TileList tiles = Divide(*tiling, size);
    return tiling->EstimateTileMemory(tiles);
  };
  // Undoes a total of the form max(x + 1, 1.12 x) and then takes off a fixed 4. For x = 5 the
  // total is 6 and min(5, 5.36) gives 5 back; for x = 10 it is 11.2 and min(10.2, 10) gives 10.
  // Only the remainder grows fourfold with Ultra, so the totals cannot be compared directly.
  const auto need = [](double total) { return std::min(total - 1, total / 1.12) - 4; };
  const double usual = memoryAt(1000);
  R().GetReconstructionOptions()->geometryPrecisionMode = GeometryPrecisionMode::Ultra;
  EXPECT_NEAR(need(memoryAt(1000)), 4 * need(usual), 1e-6);

  const double size = tiling->FindTileSizeForMemory(12);
  EXPECT_LE(memoryAt(size), 12);
  // Fitting alone would also be true of a needlessly small size, so twice the size must break the
  // budget.
  EXPECT_GT(memoryAt(2 * size), 12);
  // Budgets below 8 are expected to count as 8, while an ample one stops at 1.2 times the region's
  // longest side.
  EXPECT_EQ(tiling->FindTileSizeForMemory(1), tiling->FindTileSizeForMemory(8));
  EXPECT_EQ(tiling->FindTileSizeForMemory(1000), 1.2 * R().GetROI().GetMaxLength());
}

TEST_F(DivideTilingTest, TheSearchEndsWithoutAStartSizeAndWithoutASizeThatFits) {
  AddSurvey(Frame::Enu);
  SetTileSize(80);
  R().GetReconstructionOptions()->geometryPrecisionMode = GeometryPrecisionMode::Ultra;
  const auto tiling = MakeTiling();
  // The smallest step of this region holds the whole survey in a few tiles.
  tiling->SetRegion({{-5e5, -2e5, 0}, {5e5, 2e5, 400}});
  // The side of 1,000,000 again gives a smallest step of a five-hundredth, 2000. The search has to
  // return it rather than go on looking for a smaller size.
  EXPECT_EQ(tiling->FindTileSizeForMemory(8), 2000);

  // Without depths the block has no resolution to start from.
  tiling->SetRegion(R().GetROI());
  for (const auto& photo : Group(L"Survey").GetPhotos()) photo->SetDepths(0, 0, 0);
  // Starting from 1 makes sure that the zeros checked below were written by the call. The tiling
  // was made beforehand, so it still has its tracks although the depths are gone.
  double lower = 1, upper = 1;
  R().GetSuitableTileSize(lower, upper);
  ASSERT_EQ(lower + upper, 0);
  EXPECT_THAT(tiling->FindTileSizeForMemory(8), testing::AllOf(testing::Gt(10), testing::Lt(200)));
}

TEST_F(DivideTilingTest, ScansWidenTheRegionAndAreCountedAgainAfterReopening) {
  AddSurvey(Frame::Enu);
  AddScan({500, 0, 300}, 1000);
  SetTileSize(80);
  SaveAndReopen();
  EXPECT_GT(R().GetROI().max.x(), 500);

  TileList& tiles = R().GetTiles();
  // With nothing in a tile, the formula undone in the budget test gives max(4 + 1, 4 * 1.12) = 5,
  // so more than 5 means that the contents were counted.
  EXPECT_GT(R().EstimateMaximumMemoryUsageForTiles(tiles), 5);
  int scannedTiles = 0;
  for (const auto& tile : tiles) {
    const bool holdsScan = boxContainsPoint(tile->overlapBox, {500, 0, 300});
    EXPECT_EQ(tile->pointCount, holdsScan ? 1000U : 0U);
    scannedTiles += holdsScan;
  }
  // Without this the loop would also pass if no tile reached the scan. Several may hold it, since
  // overlap boxes share space.
  EXPECT_GT(scannedTiles, 0);
}

/// Empty when the tiling holds exactly these tracks, else what differs first.
std::string differenceFrom(const std::vector<core::TrackPoint>& expected,
                           const DivideTiling& tiling) {
  const std::vector<core::TrackPoint>& tracks = tiling.GetTracks();
  if (tracks.size() != expected.size()) return concat(tracks.size(), " tracks");
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const core::TrackPoint& a = tracks[i];
    const core::TrackPoint& b = expected[i];
    if (a.position != b.position || a.observations != b.observations || a.normal != b.normal ||
        std::tie(a.precision, a.weight, a.sampling) !=
            std::tie(b.precision, b.weight, b.sampling)) {
      return concat("track ", i, " differs");
    }
  }
  return {};
}

/// Empty when the block holds exactly these tracks, else what differs first.
std::string differenceFrom(const AeroTriangulation::Tracks& expected, AeroTriangulation& block) {
  const auto& tracks = block.GetTracks();
  if (!tracks) return "the tracks cannot be read";
  if (tracks->size() != expected.size()) return concat(tracks->size(), " tracks");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& read = (*tracks)[i];
    const auto& wanted = expected[i];
    const bool same =
        read.position == wanted.position && read.flags == wanted.flags &&
        std::equal(read.measurements.begin(), read.measurements.end(), wanted.measurements.begin(),
                   wanted.measurements.end(), [](const auto& x, const auto& y) {
                     return std::tie(x.viewId, x.featureIndex) ==
                                std::tie(y.viewId, y.featureIndex) &&
                            x.pixel == y.pixel;
                   });
    if (!same) return concat("track ", i, " differs");
  }
  return {};
}

TEST_F(DivideTilingTest, TakesTheBlocksTracksFromItsFileOnlyWhenTheyAreThereAsTheyAre) {
  AddSurvey();
  const AeroTriangulation::Tracks original = *Survey().GetTracks();
  // This has to be a copy: the temporary tiling that owns the tracks is released at the end of the
  // statement.
  const auto fromMemory = MakeTiling()->GetTracks();
  ASSERT_EQ(fromMemory.size(), 2005U);
  // Removing one of the data files is enough to have all of the data made again; the log confirms
  // that this happened.
  const auto makeAgain = [&] {
    boost::filesystem::remove(work_ / "cameraViews.bin");
    log_.Take();
    auto tiling = MakeTiling();
    EXPECT_THAT(log_.Text(), HasSubstr("tiling begin create data"));
    return tiling;
  };

  // Saved, they are read from the block's file, and the block reads them again when asked.
  SaveAndReopen();
  ASSERT_EQ(Survey().GetTracks()->size(), original.size());
  EXPECT_EQ(differenceFrom(fromMemory, *makeAgain()), "");
  EXPECT_EQ(differenceFrom(original, Survey()), "");

  // Changed and not yet saved, they are taken as the block holds them, and kept.
  AeroTriangulation::Tracks changed(original.begin(), original.begin() + 1000);
  Survey().SetTracks(changed);
  // The 1000 tie points that were left and the five control points make 1005.
  EXPECT_EQ(makeAgain()->GetTracks().size(), 1005U);
  EXPECT_EQ(differenceFrom(changed, Survey()), "");

  // Whichever way they went, they save and reopen as they were, in another process too.
  SaveAndReopen();
  EXPECT_EQ(makeAgain()->GetTracks().size(), 1005U);
  ASSERT_TRUE(project_->Save().Succeeded());
  // The parent closes the project before the child opens it, and the child closes its own before
  // it reports.
  project_.reset();
  test::ChildProcess reader([&] {
    Reopen();
    const bool same = differenceFrom(changed, Survey()).empty();
    project_.reset();
    return same;
  });
  EXPECT_TRUE(reader.Succeeded());
}

// The step held the block's tracks, a copy of them, the tiling's own and a copy of those: 2.6 times
// the block on top of it.
TEST_F(DivideTilingTest, DividingASavedSurveyHoldsLittleMoreThanTheSurveyDid) {
  // Of what the process held before the first division.
  constexpr double kMostPeakOfResident = 1.5;
  // 2,400 photos and 480,000 tie points, which are most of what the process holds; a sanitizer
  // makes the memory its own, and the survey is small there.
  survey_.strips = test::kMemoryIsTheTests ? 40 : 8;
  survey_.photosPerStrip = 60;
  // Relies on the two counts set just above: 200 * 40 * 60 is 480,000, and with 8 strips it is
  // 96,000.
  survey_.trackCount = 200 * survey_.strips * survey_.photosPerStrip;
  AddSurvey();
  // Saving would divide it.
  ASSERT_TRUE(Survey().RemoveReconstruction(&R()));
  ASSERT_TRUE(project_->Save().Succeeded());
  // The peak is reset only after saving, so that the memory used by the save does not count
  // towards the division.
  test::resetPeakMemory();
  const double resident = test::residentMegabytes();
  const auto start = std::chrono::steady_clock::now();
  const RefPtr<Reconstruction> reconstruction = Reconstruction::Create(L"R", &Survey());
  ASSERT_TRUE(Survey().AddReconstruction(reconstruction.get()));
  SetTileSize(80);
  ASSERT_FALSE(reconstruction->GetTiles().IsEmpty());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double peak = test::peakMegabytes();
  RecordProperty("residentMegabytes", std::to_string(resident));
  RecordProperty("peakMegabytes", std::to_string(peak));
  RecordProperty("seconds", std::to_string(took.count()));
  // The figures are recorded everywhere, but the limit holds only where the measured memory is the
  // test's own.
  if (test::kMemoryIsTheTests) {
    EXPECT_LT(peak, kMostPeakOfResident * resident) << resident << " MB before";
  }
  EXPECT_EQ(Survey().GetTracks()->size(), survey_.trackCount);
}

}  // namespace
}  // namespace quiltmere::master
