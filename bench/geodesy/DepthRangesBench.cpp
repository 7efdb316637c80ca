/*
 * Times the depth ranges of all views in a synthetic survey, and bounds how the time grows when
 * photos and tracks both become four times as many.
 */
#include "bench/support/Targets.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere {
namespace {

constexpr std::size_t kTracksPerView = 500;

/// The arguments are the photos in a strip and the number of strips.
void depthRanges(benchmark::State& state) {
  test::SyntheticSurvey survey;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  survey.photosPerStrip = static_cast<int>(state.range(0));
  survey.strips = static_cast<int>(state.range(1));
  // Tracks grow with the photos, so their density stays equal: 1,000 photos get 500,000 tracks and
  // 4,000 get 2,000,000.
  survey.trackCount = kTracksPerView * survey.photosPerStrip * survey.strips;
  const auto block = survey.Build();

  for (auto _ : state) block->ComputeViewDepthRanges();

  for (const core::View& view : block->views) {
    if (view.farDepth == 0) return state.SkipWithError("a view was given no depths");
  }
}

BENCHMARK(depthRanges)->Args({25, 40})->Args({50, 80})->Apply(bench::repeat);

const bench::Targets targets(
    {{"depth ranges of four times the area", {"depthRanges/50/80"}, {"depthRanges/25/40"}, 6}});

}  // namespace
}  // namespace quiltmere
