/*
 * Times the submission of a mesh production and the cutting of its raster parts, to bound how both
 * grow from 1,000 to 4,000 tiles and what a format with a viewer adds. Each benchmark builds its
 * own project in a temporary folder before the loop, sets the output on the production and then
 * repeats the step under test.
 */
#include "bench/support/Targets.h"
#include "sdk/JobQueue.h"
#include "sdk/production/RasterParts.h"
#include "sdk/production/Submission.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::production {
namespace {

/// A saved project whose survey grows with the number of tiles, and a production of them all.
class TiledSurvey {
 public:
  explicit TiledSurvey(int tileCount) {
    constexpr int kRows = 20;
    constexpr double kTileSize = 25;
    // Only the length grows with the tiles, as rows and strips are fixed: 1,000 tiles make 50
    // columns and 25 photos a strip, 4,000 make 200 and 100.
    const int columns = tileCount / kRows;
    test::SyntheticSurvey survey;
    survey.frame = test::SyntheticSurvey::Frame::Ecef;
    survey.photosPerStrip = columns / 2;
    survey.strips = 13;
    survey.trackCount = 20 * tileCount;
    project_->SetName(L"site");
    project_->SetProjectDir(folder_.Path());
    project_->SetJobDir(folder_ / "queue");
    const auto block = test::addSurveyBlock(*project_, *survey.Build());
    master::Reconstruction* reconstruction = master::Reconstruction::Create(L"R", block.get());
    block->AddReconstruction(reconstruction);
    production = reconstruction->CreateProduction(L"P", master::ProductionRegion::UseBoundingBox);
    reconstruction->AddProduction(production.get());
    project_->Save();

    master::TileList& tiles = reconstruction->GetTiles();
    // Starts from an empty list, so that the production has exactly tileCount tiles.
    tiles.Clear();
    const BoundingBox3D& region = reconstruction->GetROI();
    // Fills column by column, 20 tiles each: tile 21 lies one step of 25 m along both x and y from
    // the region's corner. Each box spans the full height of the region.
    for (int i = 0; i < tileCount; ++i) {
      const RefPtr<master::Tile> tile = master::Tile::Create(reconstruction);
      const Eigen::Vector3d corner =
          region.min + kTileSize * Eigen::Vector3d(i / kRows, i % kRows, 0);
      tile->SetName(L"Tile_" + std::to_wstring(i));
      tile->tileBox = tile->overlapBox = {
          corner, {corner.x() + kTileSize, corner.y() + kTileSize, region.max.z()}};
      tiles.Add(tile.get());
    }
    // Done only once the list is complete, as the production was created before these tiles.
    production->tiles = tiles;
  }

  // Opens the queue for each call, so that opening it is part of the time. The queue lives until
  // the submission has returned.
  bool Submit() { return submitMeshProduction(*production, *openJobQueue(project_.get())); }

  RefPtr<master::Production> production;

 private:
  // Members are destroyed in reverse order, so project_ is released while its folder still exists.
  // Keep it below folder_.
  test::LogCapture log_;
  test::TempFolder folder_;
  RefPtr<master::Project> project_ = master::Project::Create();
};

void submitTiles(benchmark::State& state) {
  TiledSurvey survey(static_cast<int>(state.range(0)));
  survey.production->dataType = DataType::CesiumGlobal;
  for (auto _ : state) {
    if (!survey.Submit()) state.SkipWithError("the submission failed");
  }
}
// Each run takes seconds of syncs, so three rounds do.
const int submitRounds = bench::alternate({{"submitTiles", submitTiles, {1000, 4000}}}, 3);

/// A submission of 100 tiles in a format that writes a viewer with its library beside the tiles,
/// or in one that writes none; a second submission finds the library in place.
void submitWithViewer(benchmark::State& state) {
  TiledSurvey survey(100);
  // The argument 1 picks the format with the viewer, 0 the one without.
  survey.production->dataType = state.range(0) ? DataType::Cesium : DataType::OSGB;
  for (auto _ : state) {
    // Both submissions fall into one timing: the first into a fresh folder, the second over what
    // the first left.
    if (!survey.Submit() || !survey.Submit()) state.SkipWithError("the submission failed");
  }
}
const int viewerRounds = bench::alternate({{"submitWithViewer", submitWithViewer, {0, 1}}}, 3);

void cutRasterParts(benchmark::State& state) {
  TiledSurvey survey(static_cast<int>(state.range(0)));
  for (const auto& tile : survey.production->tiles) tile->SetJobId(std::wstring(L"job"));
  survey.production->option = master::DomDsmProductionOption::Create();
  survey.production->option->maxImageSize = 512;
  survey.production->productionSrs = "EPSG:32631";
  // Taken after the options and the reference system are set, since it is made from the
  // production. The loop then measures the cutting alone.
  const ProductionScope scope = ProductionScope::Of(*survey.production).value();
  for (auto _ : state) {
    const auto parts = computeRasterParts(scope);
    // A tile may give several parts but not none, so fewer parts than tiles is a failure.
    if (!parts || parts->size() < survey.production->tiles.size())
      state.SkipWithError("too few parts");
  }
}
BENCHMARK(cutRasterParts)->Arg(1000)->Arg(4000)->Apply(bench::repeat);

// Four times the tiles may take 5 or 6 times as long, which leaves room for noise but not for
// quadratic growth, which would come to 16 times.
const bench::Targets targets({
    {"submitting 4,000 tiles / 1,000", {"submitTiles/4000"}, {"submitTiles/1000"}, 5},
    {"raster parts of 4,000 tiles / 1,000", {"cutRasterParts/4000"}, {"cutRasterParts/1000"}, 6},
    {"submitting 100 tiles twice with a viewer / without",
     {"submitWithViewer/1"},
     {"submitWithViewer/0"},
     1.5},
});

}  // namespace
}  // namespace quiltmere::production
