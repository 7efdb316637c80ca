/*
 * Bounds the peak memory of importing a LAS file of ten million points, and the time to count the
 * points in a small box against testing each point of the cloud. The benchmarks share one
 * generated terrain; its random generator keeps the default seed, so points and counts are the
 * same from run to run.
 */
#include <algorithm>
#include <random>

#include "bench/support/Targets.h"
#include "core/pointcloud/PointCloudHelper.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/Project.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ScanFiles.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

constexpr std::size_t kPoints = 10'000'000;
constexpr double kSpareMegabytes = 300;
const Eigen::Vector3d kCorner(500000, 5000000, 0);
/// A thousandth of the terrain.
const quiltmereSDK::BoundingBox3D kBox(kCorner + Eigen::Vector3d(400, 400, 0),
                                       kCorner + Eigen::Vector3d(440, 425, 20));

/// A square kilometre.
std::vector<Eigen::Vector3d> terrain() {
  std::mt19937 random;
  std::uniform_real_distribution<double> unit;
  std::vector<Eigen::Vector3d> points(kPoints);
  for (Eigen::Vector3d& point : points) {
    const double x = 1000 * unit(random);
    const double y = 1000 * unit(random);
    // Heights stay between 1 and 19, within the 0 to 20 of kBox, so only x and y decide whether a
    // point is inside.
    point = kCorner + Eigen::Vector3d(x, y, 10 + 9 * std::sin(x / 50) * std::cos(y / 70));
  }
  return points;
}

void writeTerrain(const Path& file) {
  std::vector<test::LasRecord> records;
  for (const Eigen::Vector3d& point : terrain()) records.push_back({point, 0, 1000, {1, 2, 3}});
  test::writeBytes(file, test::makeLas(2, records));
}

void importLasFile(benchmark::State& state) {
  const test::TempFolder folder;
  writeTerrain(folder / "terrain.las");
  const RefPtr<Project> project = Project::Create();
  project->SetProjectDir(folder.Path());
  // Reset only after the file is written, because writeTerrain holds all records in memory at once
  // and that would otherwise count as the import's peak.
  test::resetPeakMemory();
  for (auto _ : state) {
    if (!project->GetPointClouds()->Import({folder / "terrain.las"}, boost::none, "EPSG:32632")) {
      state.SkipWithError("not imported");
    }
  }
  // Megabytes of the points as held in memory; the positions alone take 240. The import may use
  // twice the sum and the spare amount on top.
  const double stored =
      kPoints * (sizeof(Eigen::Vector3d) + sizeof(core::PointColor) + sizeof(std::uint16_t)) / 1e6;
  state.counters["peak"] = test::peakMegabytes();
  state.counters["allowed"] = 2 * stored + kSpareMegabytes;
}

// Points on the faces of the box count as inside. countInBox takes its expected number from here,
// so the helper has to treat the borders alike.
std::uint64_t countByScanning(const std::vector<Eigen::Vector3d>& points) {
  return std::count_if(points.begin(), points.end(), [](const Eigen::Vector3d& point) {
    return (point.array() >= kBox.min.array()).all() && (point.array() <= kBox.max.array()).all();
  });
}

void scanWholeCloud(benchmark::State& state) {
  const auto points = terrain();
  for (auto _ : state) benchmark::DoNotOptimize(countByScanning(points));
}

void countInBox(benchmark::State& state) {
  core::PointClouds clouds;
  clouds.AddPointCloud(new core::PointCloud);
  const auto& scan =
      clouds.GetPointCloud(0)->GetScans().emplace_back(core::PointCloudScan::Create());
  scan->GetPoints().positions = terrain();
  scan->SetNumPoints(kPoints);
  const RefPtr<core::PointCloudHelper> helper = core::PointCloudHelper::Create(&clouds, nullptr);
  // Found before the loop, so that the slow scan stays out of the time of the helper.
  const std::uint64_t expected = countByScanning(scan->GetPoints().positions);
  for (auto _ : state) {
    if (helper->CountPointsInBox(kBox) != expected) state.SkipWithError("the counts differ");
  }
}

BENCHMARK(importLasFile)->Apply(bench::once);
BENCHMARK(scanWholeCloud)->Apply(bench::repeat);
// Run once, so that any work the helper puts off until its first count is timed in full and not
// spread over repetitions.
BENCHMARK(countInBox)->Apply(bench::once);

const bench::Targets targets(
    {{"peak megabytes of importing 10 million points",
      {"importLasFile", "peak"},
      {"importLasFile", "allowed"},
      1},
     {"counting a box against scanning the cloud", {"countInBox"}, {"scanWholeCloud"}, 0.1}});

}  // namespace
}  // namespace quiltmere::master
