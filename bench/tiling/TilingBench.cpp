#include <map>

#include <omp.h>

#include "bench/support/Targets.h"
#include "core/camera/CalibrationViews.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/tiling/DivideTiling.h"
#include "master/tiling/ViewGraph.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

constexpr int kPhotos = 8000;
constexpr std::size_t kTracksPerPhoto = 500;
/// Gives about 1,000 tiles for `kPhotos`.
constexpr double kTileSize = 128;
constexpr double kMemoryBudget = 16;

/// Five photos along a strip for every four strips. The depths are given, since working them out
/// would take longer than all that is measured.
RefPtr<core::Calibration> buildSurvey(int photos, std::size_t tracksPerPhoto) {
  using test::SyntheticSurvey;
  SyntheticSurvey layout;
  layout.frame = SyntheticSurvey::Frame::Ecef;
  layout.strips = static_cast<int>(std::lround(std::sqrt(photos * 0.8)));
  layout.photosPerStrip = photos / layout.strips;
  layout.trackCount = photos * tracksPerPhoto;
  RefPtr<core::Calibration> survey = layout.Build();
  for (core::View& view : survey->views) {
    view.medianDepth = SyntheticSurvey::kFlightHeight;
    view.nearDepth = view.medianDepth - 2 * SyntheticSurvey::kRelief;
    view.farDepth = view.medianDepth + 2 * SyntheticSurvey::kRelief;
  }
  return survey;
}

/// A geographic survey with a reconstruction that is not yet divided.
struct Site {
  explicit Site(int photos) {
    project->SetName(L"site");
    project->SetProjectDir(folder.Path());
    const auto block = test::addSurveyBlock(*project, *buildSurvey(photos, kTracksPerPhoto));
    reconstruction = Reconstruction::Create(L"R", block.get());
    block->AddReconstruction(reconstruction.get());
    reconstruction->SetTiling({OriginMode::Automatic, TilingMode::PlanarGrid, kTileSize});
  }

  /// One whose tracks are not yet in the output frame.
  RefPtr<DivideTiling> MakeFreshTiling() const {
    BoundingBox3D region;
    reconstruction->GetBoundingBox(region);
    RefPtr<DivideTiling> tiling = DivideTiling::Create(reconstruction.get());
    tiling->SetRegion(region);
    return tiling;
  }

  test::LogCapture log;
  test::TempFolder folder;
  RefPtr<Project> project = Project::Create();
  RefPtr<Reconstruction> reconstruction;
};

void divideAndLayOut(benchmark::State& state) {
  const Site site(static_cast<int>(state.range()));
  for (auto _ : state) {
    if (!site.reconstruction->UpdateTileData()) state.SkipWithError("failed");
  }
  state.counters["tiles"] = static_cast<double>(site.reconstruction->GetTiles().size());
}

void layOutOnThreads(benchmark::State& state) {
  const Site site(kPhotos);
  const TileList& tiles = site.reconstruction->GetTiles();
  const int usualThreads = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(state.range()));
  for (auto _ : state) {
    if (!site.reconstruction->SaveTilesLayout(tiles)) state.SkipWithError("failed");
  }
  omp_set_num_threads(usualThreads);
}

/// The peak includes the views, the tracks and their clusters.
void choosePairs(benchmark::State& state) {
  const test::LogCapture log;
  auto survey = buildSurvey(50000, 40);
  const core::CameraViews views = makeCameraViews(*survey);
  auto tracks = makeVisibleTracks(*survey, views);
  survey = nullptr;
  test::resetPeakMemory();
  for (auto _ : state) {
    state.counters["pairs"] = static_cast<double>(createPairs(views, tracks).viewPairs.size());
  }
  state.counters["peak"] = test::peakMegabytes();
  state.counters["allowed"] = 1000;
}

void divideFirst(benchmark::State& state) {
  const Site site(kPhotos);
  const auto tiling = site.MakeFreshTiling();
  TileList tiles(site.reconstruction.get());
  for (auto _ : state) {
    if (!tiling->Divide(tiles, EmptyTiles::Discard)) state.SkipWithError("failed");
  }
}

void findTileSize(benchmark::State& state) {
  const Site site(kPhotos);
  const auto tiling = site.MakeFreshTiling();
  for (auto _ : state) state.counters["size"] = tiling->FindTileSizeForMemory(kMemoryBudget);
}

/// At `scale` times a block of 500 photos and 100,000 tie points: making the reconstruction and
/// its first division, which convert the block once.
void divideSurvey(benchmark::State& state) {
  constexpr int kBasePhotos = 500;
  constexpr std::size_t kTracksPerPhoto = 200;
  static std::map<int, double> peaks;
  const int scale = static_cast<int>(state.range());
  const test::LogCapture log;
  const test::TempFolder folder;
  const RefPtr<Project> project = Project::Create();
  project->SetName(L"site");
  project->SetProjectDir(folder.Path());
  const auto block =
      test::addSurveyBlock(*project, *buildSurvey(kBasePhotos * scale, kTracksPerPhoto));
  test::resetPeakMemory();
  for (auto _ : state) {
    const RefPtr<Reconstruction> reconstruction = Reconstruction::Create(L"R", block.get());
    if (!reconstruction || !block->AddReconstruction(reconstruction.get())) {
      state.SkipWithError("failed");
      break;
    }
    reconstruction->SetTiling({OriginMode::Automatic, TilingMode::PlanarGrid, kTileSize});
    if (reconstruction->GetTiles().IsEmpty()) state.SkipWithError("no tiles");
  }
  peaks[scale] = test::peakMegabytes();
  state.counters["peak"] = peaks[scale];
  if (scale == 16 && peaks.count(4)) {
    state.counters["peakGrowth"] = peaks[16] / peaks[4];
    state.counters["dataGrowth"] = 4;
  }
}

BENCHMARK(divideAndLayOut)->Arg(kPhotos / 4)->Arg(kPhotos)->Apply(bench::once);
BENCHMARK(divideSurvey)->Arg(4)->Arg(16)->Apply(bench::once);
BENCHMARK(layOutOnThreads)->Arg(1)->Arg(8)->Apply(bench::once);
BENCHMARK(choosePairs)->Apply(bench::once);
BENCHMARK(divideFirst)->Apply(bench::once);
BENCHMARK(findTileSize)->Apply(bench::once);

const bench::Targets targets({
    {"four times the area", {"divideAndLayOut/8000"}, {"divideAndLayOut/2000"}, 6},
    {"dividing 16 times the base / 4 times", {"divideSurvey/16"}, {"divideSurvey/4"}, 6},
    {"its peak from 4 to 16 times / the growth of the data",
     {"divideSurvey/16", "peakGrowth"},
     {"divideSurvey/16", "dataGrowth"},
     1},
    {"layout on 8 threads", {"layOutOnThreads/8"}, {"layOutOnThreads/1"}, 0.25},
    {"memory of pair selection", {"choosePairs", "peak"}, {"choosePairs", "allowed"}, 1},
    {"tile size search", {"findTileSize"}, {"divideFirst"}, 3},
});

}  // namespace
}  // namespace quiltmere::master
