/*
 * Compares the box counts of PointCloudHelper and the spacing statistics of estimatePointSpacing
 * with slow, direct computations over the same points. Random points are seeded by their number,
 * so each run sees the same data. The spacing tests also cover sampling and large piles of
 * coincident points.
 */
#include <numeric>
#include <random>

#include <gmock/gmock.h>

#include "core/geodesy/SpatialReferenceManager.h"
#include "core/pointcloud/PointCloudHelper.h"
#include "core/pointcloud/PointClouds.h"
#include "core/pointcloud/PointSpacing.h"
#include "foundation/Parallel.h"
#include "tests/support/LogCapture.h"

namespace quiltmere::core {
namespace {

using Points = std::vector<Eigen::Vector3d>;
using quiltmereSDK::BoundingBox3D;

// Each coordinate lies between 0 and the extent on its axis, so an extent of 0 gives a flat
// surface. Two calls with the same count draw the same random numbers.
Points randomPoints(std::size_t count, const Eigen::Vector3d& extent) {
  std::mt19937 random(count);
  Points points(count, extent);
  for (Eigen::Vector3d& point : points) {
    for (double& coordinate : point) coordinate *= std::generate_canonical<double, 53>(random);
  }
  return points;
}

void addCloud(PointClouds& clouds, const Points& points, const std::string& srs) {
  const auto cloud = makeRef<PointCloud>();
  const auto& scan = cloud->GetScans().emplace_back(PointCloudScan::Create());
  scan->GetPoints().positions = points;
  scan->SetNumPoints(points.size());
  cloud->SetSRS(srs);
  clouds.AddPointCloud(cloud.get());
}

TEST(PointCloudHelper, CountsAsBruteForceDoesAcrossSystemsAndThreads) {
  // The southern zone has the same projection as the northern, with a false northing.
  const Points points = randomPoints(20000, {1000, 1000, 100});
  Points inSouthernZone = points;
  for (Eigen::Vector3d& point : inSouthernZone) point.y() += 10'000'000;
  PointClouds clouds;
  addCloud(clouds, inSouthernZone, "EPSG:32732");
  addCloud(clouds, points, "");
  addCloud(clouds, {}, "EPSG:4326");
  const RefPtr<PointCloudHelper> helper = PointCloudHelper::Create(
      &clouds, SpatialReferenceManager::Instance()->GetOrCreate("EPSG:32632", L""));
  // The helper must have its own copy of the points by now, as every count below runs after they
  // are unloaded.
  clouds.UnLoadPoints();

  const Points corners = randomPoints(400, {900, 900, 50});
  parallelFor(corners.size(), [&](std::size_t i) {
    // Some boxes reach past the points, up to x = 1100 where the points end at 1000.
    const BoundingBox3D box(corners[i], corners[i] + Eigen::Vector3d(200, 60, 40));
    const auto inside = std::count_if(points.begin(), points.end(), [&](const auto& point) {
      return (point - box.min).minCoeff() >= 0 && (box.max - point).minCoeff() >= 0;
    });
    // Two clouds hold the same points once both are in the northern zone, hence the factor of two;
    // the empty cloud adds nothing.
    EXPECT_EQ(helper->CountPointsInBox(box), 2U * inside);
  });
}

TEST(PointCloudHelper, CountsFacesButNotCornersOrInvalidBoxes) {
  PointClouds clouds;
  // For the box from 0 to 2, the first point is a corner and is left out, the next two lie on
  // faces and count, and the last is outside, which makes 2.
  addCloud(clouds, {{2, 2, 2}, {0, 1, 1}, {1, 1, 2}, {1, 1, 2.1}}, "EPSG:32632");
  const RefPtr<PointCloudHelper> helper = PointCloudHelper::Create(&clouds, nullptr);
  EXPECT_EQ(helper->CountPointsInBox({{0, 0, 0}, {2, 2, 2}}), 2U);
  EXPECT_EQ(helper->CountPointsInBox({{2, 2, 2}, {2, 2, 2}}), 0U);
  EXPECT_EQ(helper->CountPointsInBox({{3, 0, 0}, {0, 3, 3}}), 0U);
  EXPECT_EQ(helper->CountPointsInBox({{NAN, 0, 0}, {3, 3, 3}}), 0U);
  EXPECT_EQ(PointCloudHelper::Create(nullptr, nullptr), nullptr);
}

std::vector<double> spacingsByBruteForce(const Points& points) {
  std::vector<double> spacings;
  for (const Eigen::Vector3d& point : points) {
    std::vector<double> distances;
    for (const Eigen::Vector3d& other : points) distances.push_back((other - point).norm());
    std::sort(distances.begin(), distances.end());
    // The 15 smallest distances include the zero from the point to itself. With two points at
    // distance d, each spacing is therefore d / 2.
    distances.resize(std::min<std::size_t>(distances.size(), 15));
    spacings.push_back(std::accumulate(distances.begin(), distances.end(), 0.0) / distances.size());
  }
  std::sort(spacings.begin(), spacings.end());
  return spacings;
}

class PointSpacing : public testing::Test {
 protected:
  bool Estimate(const Points& points, std::size_t sampleSize = kSpacingSampleSize) {
    return estimatePointSpacing(points, min_, median_, mean_, max_, sampleSize);
  }

  // No real spacing is negative, so -1 shows that a failed estimate left its outputs alone.
  double min_ = -1, median_ = -1, mean_ = -1, max_ = -1;
  test::LogCapture log_;
};

TEST_F(PointSpacing, AgreesWithBruteForce) {
  // The limits are the sorted positions at 2 and 98 percent: 20 and 980 of 1000. For 20 points,
  // 0.4 and 19.6 round down to 0 and 19.
  const struct {
    std::size_t count, lowest, highest;
  } cases[] = {{1000, 20, 980}, {20, 0, 19}, {2, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const Points points = randomPoints(c.count, {10, 10, 1});
    const std::vector<double> spacings = spacingsByBruteForce(points);
    double sum = 0;
    // Outliers are pulled in to the limits, not dropped, so the mean still divides by the full
    // count.
    for (double s : spacings) sum += std::clamp(s, spacings[c.lowest], spacings[c.highest]);
    ASSERT_TRUE(Estimate(points));
    EXPECT_FLOAT_EQ(min_, spacings[c.lowest]);
    EXPECT_FLOAT_EQ(max_, spacings[c.highest]);
    EXPECT_FLOAT_EQ(median_, spacings[c.count / 2]);
    EXPECT_FLOAT_EQ(mean_, sum / c.count);
  }
}

TEST_F(PointSpacing, ScalesASampleBackToTheFullDensity) {
  const Points surface = randomPoints(80000, {100, 100, 0});
  ASSERT_TRUE(Estimate(surface));
  const double whole = median_;
  log_.Take();
  // A quarter of the points on a plane lie about sqrt(4) = 2 times as far apart, so the estimate
  // has to be scaled back to match the full cloud.
  ASSERT_TRUE(Estimate(surface, 20000));
  EXPECT_THAT(log_.Take(), testing::ContainsRegex("Target Points:(19|20)[0-9]{3}\n"));
  EXPECT_NEAR(median_, whole, 0.02 * whole);
}

TEST_F(PointSpacing, LeavesOutCoincidentPoints) {
  // The pile lies 1000 units from the other points, too far to be among their 15 nearest
  // neighbours. If it were counted, its 300000 zero spacings would pull the median to 0.
  Points points(300000, {-1000, 0, 0});
  EXPECT_FALSE(Estimate({}));
  EXPECT_FALSE(Estimate(points));
  EXPECT_EQ(median_, -1);

  const Points apart = randomPoints(100, {1, 1, 1});
  points.insert(points.end(), apart.begin(), apart.end());
  ASSERT_TRUE(Estimate(points));
  EXPECT_FLOAT_EQ(median_, spacingsByBruteForce(apart)[50]);
}

}  // namespace
}  // namespace quiltmere::core
