/*
 * Compares converting a million points through SRSTransformation with a bare OGR transformation
 * between the same two systems, and making a transformation again with making it for the first
 * time. Inputs are prepared ahead of the loops, so the timings cover the conversion, or the
 * making, alone.
 */
#include <memory>
#include <vector>

#include <ogr_spatialref.h>

#include "bench/support/Targets.h"
#include "core/geodesy/SRSTransformation.h"
#include "core/geodesy/SpatialReferenceManager.h"

namespace quiltmere::core {
namespace {

constexpr int kGridSide = 1000;
constexpr char kSource[] = "EPSG:32632";
constexpr char kTarget[] = "EPSG:4978";

const SpatialReference* reference(const char* definition) {
  return SpatialReferenceManager::Instance()->GetOrCreate(definition, L"");
}

// A grid with steps of one metre, filled row by row, with heights from 0 to 96. Point 1002, for
// example, is (400002, 5000001, 32).
std::vector<Eigen::Vector3d> millionPoints() {
  std::vector<Eigen::Vector3d> points;
  for (int i = 0; i < kGridSide * kGridSide; ++i) {
    points.emplace_back(400000 + i % kGridSide, 5000000 + i / kGridSide, i % 97);
  }
  return points;
}

void transformPoints(benchmark::State& state) {
  const RefPtr<SRSTransformation> transformation =
      SRSTransformation::Create(reference(kSource), reference(kTarget));
  auto points = millionPoints();
  for (auto _ : state) {
    if (!transformation->TransformPoints(points)) state.SkipWithError("not transformed");
  }
}

void transformPointsWithOgr(benchmark::State& state) {
  OGRSpatialReference source, target;
  source.SetFromUserInput(kSource);
  target.SetFromUserInput(kTarget);
  const std::unique_ptr<OGRCoordinateTransformation> transformation(
      OGRCreateCoordinateTransformation(&source, &target));
  // OGR takes each axis as an array of its own, so the points are split up before the timing
  // starts.
  std::vector<double> x, y, z;
  for (const Eigen::Vector3d& point : millionPoints()) {
    x.push_back(point.x());
    y.push_back(point.y());
    z.push_back(point.z());
  }
  for (auto _ : state) {
    if (!transformation->Transform(x.size(), x.data(), y.data(), z.data())) {
      state.SkipWithError("not transformed");
    }
  }
}

/// Up to the first converted point, so that work put off until then counts too.
void makeTransformation(benchmark::State& state) {
  const SpatialReference* source = reference("EPSG:4978");
  const SpatialReference* target = reference("EPSG:4547");
  for (auto _ : state) {
    const RefPtr<SRSTransformation> transformation = SRSTransformation::Create(source, target);
    benchmark::DoNotOptimize(transformation->Transform({-2248544, 5050331, 3170374}));
  }
}

BENCHMARK(transformPoints)->Apply(bench::repeat);
BENCHMARK(transformPointsWithOgr)->Apply(bench::repeat);
// This must be registered ahead of the next line, as benchmarks run in the order of registration
// and the first making has to come first. The pair of systems differs from the one converted
// above, so those benchmarks have not made it already.
BENCHMARK(makeTransformation)->Name("makeTransformationFirst")->Apply(bench::once);
BENCHMARK(makeTransformation)->Name("makeTransformationAgain")->Apply(bench::repeat);

const bench::Targets targets(
    {{"TransformPoints against bare OGR", {"transformPoints"}, {"transformPointsWithOgr"}, 1 / 0.7},
     {"the same transformation again",
      {"makeTransformationAgain"},
      {"makeTransformationFirst"},
      0.05}});

}  // namespace
}  // namespace quiltmere::core
