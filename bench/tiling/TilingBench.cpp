#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>

#include <omp.h>

#include "bench/support/Targets.h"
#include "core/camera/CalibrationViews.h"
#include "core/camera/TracksFile.h"
#include "foundation/storage/MemoryInput.h"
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

/// The base block of the survey benchmarks: 500 photos and 100,000 tie points.
constexpr int kBasePhotos = 500;
constexpr std::size_t kBaseTracksPerPhoto = 200;

/// A project of its own with a survey block at `scale` times the base. The tracks are handed to
/// the block, not copied, so that the largest surveys can be made where they fit once.
struct ScaledSurvey {
  explicit ScaledSurvey(int scale) {
    project->SetName(L"site");
    project->SetProjectDir(folder.Path());
    const RefPtr<core::Calibration> survey = buildSurvey(kBasePhotos * scale, kBaseTracksPerPhoto);
    std::vector<core::CalibrationPoint> tracks = std::move(survey->tracks);
    survey->tracks.clear();
    block = test::addSurveyBlock(*project, *survey);
    block->SetTracks(std::move(tracks));
  }

  test::LogCapture log;
  test::TempFolder folder;
  RefPtr<Project> project = Project::Create();
  RefPtr<AeroTriangulation> block;
};

/// Makes the reconstruction and its first division, which convert the block once. False when
/// either fails.
bool divideOnce(AeroTriangulation& block) {
  const RefPtr<Reconstruction> reconstruction = Reconstruction::Create(L"R", &block);
  if (!reconstruction || !block.AddReconstruction(reconstruction.get())) return false;
  reconstruction->SetTiling({OriginMode::Automatic, TilingMode::PlanarGrid, kTileSize});
  return !reconstruction->GetTiles().IsEmpty();
}

/// At `scale` times the base block.
void divideSurvey(benchmark::State& state) {
  static std::map<int, double> peaks;
  const int scale = static_cast<int>(state.range());
  const ScaledSurvey survey(scale);
  test::resetPeakMemory();
  for (auto _ : state) {
    if (!divideOnce(*survey.block)) {
      state.SkipWithError("failed");
      break;
    }
  }
  peaks[scale] = test::peakMegabytes();
  state.counters["peak"] = peaks[scale];
  if (scale == 16 && peaks.count(4)) {
    state.counters["peakGrowth"] = peaks[16] / peaks[4];
    state.counters["dataGrowth"] = 4;
  }
}

/// 32,000 photos and 6.4 million tie points; 100,000 photos and 20 million.
constexpr int kLargeSurvey = 64;
constexpr int kHugeSurvey = 200;
/// What the process holds at most, for each time the base block, while the survey is made, saved
/// and divided, with room to spare.
constexpr double kSurveyMegabytesPerScale = 35;

/// The same on a block that has been saved, as one is once its adjustment is in: what the process
/// holds at the peak of the division, and what it held just before.
void divideSavedSurvey(benchmark::State& state) {
  const int scale = static_cast<int>(state.range());
  if (test::availableMegabytes() < kSurveyMegabytesPerScale * scale) {
    return bench::skip(state, "the free memory would not hold the survey and its division");
  }
  const ScaledSurvey survey(scale);
  if (!survey.project->Save().Succeeded()) return state.SkipWithError("not saved");
  for (auto _ : state) {
    test::resetPeakMemory();
    state.counters["before"] = test::residentMegabytes();
    if (!divideOnce(*survey.block)) state.SkipWithError("failed");
    state.counters["peak"] = test::peakMegabytes();
  }
}

constexpr std::size_t kStoredTracks = 3'000'000;

/// Tracks as the tiling data stores them, seen by two to six views each.
const std::vector<core::TrackPoint>& storedTracks() {
  static const std::vector<core::TrackPoint> tracks = [] {
    std::mt19937 random;
    std::uniform_real_distribution<double> metres(-5000, 5000);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_int_distribution<std::int32_t> view(0, kPhotos - 1);
    std::vector<core::TrackPoint> all(kStoredTracks);
    for (core::TrackPoint& track : all) {
      track.position = {metres(random), metres(random), metres(random) + 5'000'000};
      track.normal = {unit(random), unit(random), unit(random)};
      track.precision = unit(random) + 1;
      track.weight = 1;
      track.sampling = unit(random) + 1;
      track.observations.resize(2 + random() % 5);
      for (std::int32_t& id : track.observations) id = view(random);
    }
    return all;
  }();
  return tracks;
}

const std::string& tracksDocument() {
  static const std::string document = [] {
    std::ostringstream out;
    core::writeTracksPly(storedTracks(), out, {false, true});
    return out.str();
  }();
  return document;
}

/// Whether the tracks read back bit for bit as they were stored, positions rounded to floats.
bool readAsStored(const std::vector<core::TrackPoint>& read) {
  const std::vector<core::TrackPoint>& stored = storedTracks();
  if (read.size() != stored.size()) return false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const core::TrackPoint& a = read[i];
    const core::TrackPoint& b = stored[i];
    if (a.position != b.position.cast<float>().cast<double>() || a.normal != b.normal ||
        a.observations != b.observations ||
        std::tie(a.precision, a.weight, a.sampling) !=
            std::tie(b.precision, b.weight, b.sampling)) {
      return false;
    }
  }
  return true;
}

void readTracksWithOurs(benchmark::State& state) {
  std::vector<core::TrackPoint> tracks;
  for (auto _ : state) {
    tracks.clear();
    tracks.shrink_to_fit();
    MemoryInput in(tracksDocument());
    if (!core::readTracksPly(tracks, in)) state.SkipWithError("not read");
  }
  if (!readAsStored(tracks)) state.SkipWithError("read otherwise than stored");
}

/// What a reader that knows the layout beforehand does: the element's bytes in one read into one
/// buffer, and the tracks taken from it in place.
void readTracksInOneRead(benchmark::State& state) {
  constexpr std::size_t kFloats = 3 + 3 + 3;
  std::vector<core::TrackPoint> tracks;
  for (auto _ : state) {
    tracks.clear();
    tracks.shrink_to_fit();
    const std::string& document = tracksDocument();
    const std::string_view end = "end_header\n";
    const std::size_t start = document.find(end) + end.size();
    MemoryInput in(std::string_view(document).substr(start));
    const std::size_t size = document.size() - start;
    const std::unique_ptr<char[]> bytes(new char[size]);
    if (!in.read(bytes.get(), static_cast<std::streamsize>(size))) state.SkipWithError("cut short");
    tracks.resize(kStoredTracks);
    const char* next = bytes.get();
    for (core::TrackPoint& track : tracks) {
      float values[kFloats];
      std::memcpy(values, next, sizeof values);
      next += sizeof values;
      track.position = Eigen::Vector3f(values[0], values[1], values[2]).cast<double>();
      track.normal = {values[3], values[4], values[5]};
      track.precision = values[6];
      track.weight = values[7];
      track.sampling = values[8];
      std::uint16_t count;
      std::memcpy(&count, next, sizeof count);
      next += sizeof count;
      track.observations.resize(count);
      std::memcpy(track.observations.data(), next, count * sizeof(std::int32_t));
      next += count * sizeof(std::int32_t);
    }
  }
  if (!readAsStored(tracks)) state.SkipWithError("read otherwise than stored");
}

BENCHMARK(divideAndLayOut)->Arg(kPhotos / 4)->Arg(kPhotos)->Apply(bench::once);
BENCHMARK(divideSurvey)->Arg(4)->Arg(16)->Apply(bench::once);
BENCHMARK(layOutOnThreads)->Arg(1)->Arg(8)->Apply(bench::once);
BENCHMARK(choosePairs)->Apply(bench::once);
/// In turns, so that a moment of load weighs on the search and its yardstick alike.
const int searchRounds =
    bench::alternate({{"divideFirst", divideFirst}, {"findTileSize", findTileSize}}, 3);
const int trackRounds = bench::alternate(
    {{"readTracksWithOurs", readTracksWithOurs}, {"readTracksInOneRead", readTracksInOneRead}});
// Last, since the heap that the largest surveys leave behind would change what the others measure.
BENCHMARK(divideSavedSurvey)->Arg(kLargeSurvey)->Arg(kHugeSurvey)->Apply(bench::once);

const bench::Targets targets({
    {"four times the area", {"divideAndLayOut/8000"}, {"divideAndLayOut/2000"}, 6},
    {"dividing 16 times the base / 4 times", {"divideSurvey/16"}, {"divideSurvey/4"}, 6},
    {"its peak from 4 to 16 times / the growth of the data",
     {"divideSurvey/16", "peakGrowth"},
     {"divideSurvey/16", "dataGrowth"},
     1},
    {"region step peak / resident before it at 64 times",
     {"divideSavedSurvey/64", "peak"},
     {"divideSavedSurvey/64", "before"},
     1.5},
    {"region step peak / resident before it at 200 times",
     {"divideSavedSurvey/200", "peak"},
     {"divideSavedSurvey/200", "before"},
     1.5},
    {"layout on 8 threads", {"layOutOnThreads/8"}, {"layOutOnThreads/1"}, 0.25},
    {"memory of pair selection", {"choosePairs", "peak"}, {"choosePairs", "allowed"}, 1},
    {"tile size search", {"findTileSize"}, {"divideFirst"}, 3},
    {"reading 3 million tracks / one read in place",
     {"readTracksWithOurs"},
     {"readTracksInOneRead"},
     1.2},
});

}  // namespace
}  // namespace quiltmere::master
