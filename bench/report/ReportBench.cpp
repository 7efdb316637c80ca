/*
 * Measures what a report costs as its survey grows: the time and peak memory of writing the HTML,
 * the time of the tie-point statistics, and the time of the coverage count against a brute-force
 * one. Each benchmark builds its survey before its timed loop, so only the reported work is timed.
 * Memory figures leave through `state.counters`, where the targets at the end find them by
 * benchmark and counter name. Two pieces of state outlive a single run: the peaks that
 * `reportOnSurvey` keeps from one scale to the next, and the scene that both coverage benchmarks
 * share.
 */
#include <map>

#include "bench/support/Targets.h"
#include "core/camera/Calibration.h"
#include "foundation/platform/FileSystem.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/project/Project.h"
#include "master/report/ATReport.h"
#include "master/report/CoverageGrid.h"
#include "master/report/ReportStatistics.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

/// The side of the survey is `scale` times that of 1,000 photos and 500,000 tie points.
RefPtr<core::Calibration> makeSurvey(int scale, test::SyntheticSurvey::Frame frame) {
  // Both sides grow with `scale`, so photos and tie points grow with its square: 2 gives 50 x 80 =
  // 4,000 photos and 2,000,000 tie points.
  test::SyntheticSurvey survey;
  survey.frame = frame;
  survey.photosPerStrip = 25 * scale;
  survey.strips = 40 * scale;
  survey.trackCount = 500'000 * scale * scale;
  return survey.Build();
}

void writeReport(benchmark::State& state) {
  const test::TempFolder folder;
  const RefPtr<Project> project = Project::Create();
  const auto block = test::addSurveyBlock(
      *project, *makeSurvey(static_cast<int>(state.range(0)), test::SyntheticSurvey::Frame::Ecef));
  for (auto _ : state) {
    // Creating the report is timed together with writing it.
    const RefPtr<ATReport> report = ATReport::Create(block.get());
    if (!report || !report->WriteHTML(folder / "report.html")) state.SkipWithError("failed");
  }
}
BENCHMARK(writeReport)->Arg(1)->Arg(2)->Apply(bench::repeat);

/// At `scale` times a block of 500 photos and 100,000 tie points, against the size of its
/// BlocksExchange document.
void reportOnSurvey(benchmark::State& state) {
  // Static, so that the run at 16 can read the peak that the run at 4 left. That makes the order
  // of the `Arg` calls below matter.
  static std::map<int, double> peaks;
  const int scale = static_cast<int>(state.range(0));
  // The square root of `scale` for the two scales in use, so that the photos keep pace with the
  // tie points: 4 gives 50 x 40 = 2,000 photos, 16 gives 100 x 80 = 8,000. Another scale would
  // need its own side here.
  const int side = scale == 16 ? 4 : 2;
  test::SyntheticSurvey survey;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  survey.photosPerStrip = 25 * side;
  survey.strips = 20 * side;
  survey.trackCount = 100'000 * static_cast<std::size_t>(scale);
  const test::TempFolder folder;
  const RefPtr<Project> project = Project::Create();
  const auto block = test::addSurveyBlock(*project, *survey.Build());
  ATExportOptions options;
  options.ExportTiePoints = true;
  const Path document = folder / "block.xml";
  if (!ImportExportProjectCC::Create()->ExportAT(document, block.get(), options)) {
    state.SkipWithError("no document");
    return;
  }
  // Comes after the export, so that memory used while writing the document does not count towards
  // the report's peak.
  test::resetPeakMemory();
  state.counters["before"] = test::residentMegabytes();
  for (auto _ : state) {
    const RefPtr<ATReport> report = ATReport::Create(block.get());
    if (!report || !report->WriteHTML(folder / "report.html")) state.SkipWithError("failed");
  }
  peaks[scale] = test::peakMegabytes();
  state.counters["peak"] = peaks[scale];
  // In megabytes, like the peak: a document of 1,000 MB allows 400. A size that cannot be read
  // counts as 0, and the target is then missed rather than passed.
  state.counters["allowed"] = 0.4 * static_cast<double>(fileSize(document).value_or(0)) / 1e6;
  // Without the run at 4 there is no growth to give: indexing the map would insert a zero and
  // divide by it. The counters stay unset and the target is printed as skipped.
  if (scale == 16 && peaks.count(4)) {
    state.counters["peakGrowth"] = peaks[16] / peaks[4];
    state.counters["dataGrowth"] = 4;
  }
}
BENCHMARK(reportOnSurvey)->Arg(4)->Arg(16)->Apply(bench::once);

/// At `scale` times a block of 500 photos and 100,000 tie points, built here when the memory that
/// is available would hold it: 100,000 photos and 20 million tie points at 200 times.
void tiePointStatistics(benchmark::State& state) {
  constexpr double kBytesPerTiePoint = 250;
  const int scale = static_cast<int>(state.range(0));
  const std::size_t tiePoints = std::size_t{100'000} * static_cast<std::size_t>(scale);
  // At 200 times this asks for 250 x 20 million bytes, or 5 GB, before anything is built.
  if (test::availableMegabytes() * 1e6 < kBytesPerTiePoint * static_cast<double>(tiePoints)) {
    // The text must begin with "skipped: ", which is how the reporter tells a case without room
    // from a failure.
    state.SkipWithError("skipped: the free memory would not hold the block");
    return;
  }
  test::SyntheticSurvey survey;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  // Rounded to whole strips: 64 gives 8 and exactly 32,000 photos, 200 gives 14 and 98,000. The
  // tie points follow `scale` exactly.
  const int side = static_cast<int>(std::lround(std::sqrt(scale)));
  survey.photosPerStrip = 25 * side;
  survey.strips = 20 * side;
  survey.trackCount = tiePoints;
  const RefPtr<core::Calibration> calibration = survey.Build();
  for (auto _ : state) benchmark::DoNotOptimize(computeTiePointStatistics(*calibration));
}
BENCHMARK(tiePointStatistics)->Arg(64)->Apply(bench::repeat);
BENCHMARK(tiePointStatistics)->Arg(200)->Apply(bench::once);

// The input that both ways of counting share, so that their times compare like with like.
struct Scene {
  GroundGrid grid;
  std::vector<CoverageView> views;
};

// Built on the first call and kept until the program ends. Callers fetch it before their timed
// loop, so the building is not charged to whichever benchmark runs first.
const Scene& scene() {
  static const Scene instance = [] {
    const auto survey = makeSurvey(2, test::SyntheticSurvey::Frame::Enu);
    survey->ComputeViewDepthRanges();
    return Scene{makeGroundGrid(*survey, nullptr).value(), makeCoverageViews(*survey, nullptr)};
  }();
  return instance;
}

void countUnderEachView(benchmark::State& state) {
  const Scene& input = scene();
  for (auto _ : state) benchmark::DoNotOptimize(countCoverage(input.grid, input.views));
}
BENCHMARK(countUnderEachView)->Apply(bench::repeat);

void countEveryCellAgainstEveryView(benchmark::State& state) {
  const Scene& input = scene();
  // The fast count serves as the reference, so this benchmark also checks that both ways agree
  // cell by cell.
  const Raster<std::int32_t> expected = countCoverage(input.grid, input.views);
  Raster<std::int32_t> counts(expected.width(), expected.height());
  // The counts add up and are not cleared between iterations, so this loop must run just once: a
  // second pass would double them and fail the comparison below.
  for (auto _ : state) {
    // Each call writes only to the cells of its own row, so rows can be counted in parallel
    // without locking.
    parallelFor(counts.height(), [&](std::size_t row) {
      for (int column = 0; column < counts.width(); ++column) {
        const Eigen::Vector3d point = input.grid.GroundPoint(column, static_cast<int>(row));
        for (const CoverageView& view : input.views) counts(column, row) += view.Sees(point);
      }
    });
  }
  if (!std::equal(counts.pixels(), counts.pixels() + counts.pixelCount(), expected.pixels())) {
    state.SkipWithError("the counts differ");
  }
}
BENCHMARK(countEveryCellAgainstEveryView)->Apply(bench::once);

// Names must match the function and its argument, as in "writeReport/2". A misspelt one finds no
// figure, and its target is printed as skipped instead of failing.
const bench::Targets targets({
    {"report of 4,000 photos / a quarter of the area", {"writeReport/2"}, {"writeReport/1"}, 6},
    {"peak MB of a report on 1.6 million tie points / 0.4 of their document",
     {"reportOnSurvey/16", "peak"},
     {"reportOnSurvey/16", "allowed"},
     1},
    {"its peak from 4 to 16 times / the growth of the data",
     {"reportOnSurvey/16", "peakGrowth"},
     {"reportOnSurvey/16", "dataGrowth"},
     1},
    // Time that grows as the data to the power 1.1 at most: 3.125 to that power.
    {"tie-point statistics from 64 to 200 times / the growth of the data",
     {"tiePointStatistics/200"},
     {"tiePointStatistics/64"},
     3.51},
    {"coverage count / every cell against every view",
     {"countUnderEachView"},
     {"countEveryCellAgainstEveryView"},
     0.1},
});

}  // namespace
}  // namespace quiltmere::master
