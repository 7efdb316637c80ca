#include "core/pointcloud/PointSpacing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numeric>
#include <random>

#include "core/pointcloud/PointIndex.h"
#include "foundation/Parallel.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

using Points = std::vector<Eigen::Vector3d>;

constexpr std::size_t kNeighbours = 15;
constexpr float kLowPercentile = 0.02F;
constexpr float kHighPercentile = 0.98F;
/// A thinner sample than this is taken a thousand times as dense.
constexpr float kLowestRatio = 0.001F;
constexpr float kLowRatioBoost = 1000;
constexpr std::size_t kSearchesPerBatch = 4096;

/// A fresh process always draws the same sample.
Points drawSample(const Points& points, float ratio, std::size_t expectedSize) {
  static std::mutex generatorMutex;
  static std::mt19937 generator;
  const std::lock_guard lock(generatorMutex);

  const float threshold = ratio < kLowestRatio ? ratio * kLowRatioBoost : ratio;
  Points sample;
  // Chance makes the sample a little larger as often as not, and growing would double it.
  sample.reserve(expectedSize + expectedSize / 100);
  for (const Eigen::Vector3d& point : points) {
    const double low = generator();
    const double high = generator();
    if ((low + high * 0x1p32) / 0x1p64 <= threshold) sample.push_back(point);
  }
  return sample;
}

/// Ends the search once all neighbours are at distance 0. Otherwise each point of a pile of
/// coincident ones would visit the whole pile.
struct NearestPoints : nanoflann::KNNResultSet<double> {
  using KNNResultSet::KNNResultSet;

  bool addPoint(double squaredDistance, std::size_t index) {
    return KNNResultSet::addPoint(squaredDistance, index) && worstDist() > 0;
  }
};

double meanNeighbourDistance(const PointIndex& index, const Eigen::Vector3d& point) {
  std::array<std::size_t, kNeighbours> neighbours;
  std::array<double, kNeighbours> squaredDistances;
  NearestPoints nearest(kNeighbours);
  nearest.init(neighbours.data(), squaredDistances.data());
  index.Search(point, nearest);

  double sum = 0;
  for (std::size_t i = 0; i < nearest.size(); ++i) sum += std::sqrt(squaredDistances[i]);
  return nearest.size() > 0 ? sum / nearest.size() : 0;
}

/// Those that are not 0, in ascending order.
std::vector<float> measureSpacings(const Points& points, float scale) {
  logDebug("Building Neighbor tree");
  const PointIndex index(points);
  logDebug("Building Neighbor tree Finished!");

  // In this order, one search finds in the cache what the last one left there.
  const auto& order = index.GetSpatialOrder();
  std::vector<float> spacings(points.size());
  parallelFor(
      points.size(),
      [&](std::size_t i) {
        spacings[i] = static_cast<float>(scale * meanNeighbourDistance(index, points[order[i]]));
      },
      kSearchesPerBatch);

  spacings.erase(std::remove(spacings.begin(), spacings.end(), 0.0F), spacings.end());
  std::sort(spacings.begin(), spacings.end());
  return spacings;
}

float percentile(const std::vector<float>& ascending, float fraction) {
  const auto position = static_cast<std::size_t>(std::lround(fraction * ascending.size()));
  return ascending[std::min(position, ascending.size() - 1)];
}

}  // namespace

bool estimatePointSpacing(const Points& points, double& min, double& median, double& mean,
                          double& max, std::size_t sampleSize) {
  const float ratio =
      points.size() > sampleSize ? static_cast<float>(sampleSize) / points.size() : 1.0F;
  const Points sample = ratio < 1 ? drawSample(points, ratio, sampleSize) : Points();
  const Points& kept = ratio < 1 ? sample : points;
  logDebug("Target Points:", kept.size());
  if (kept.empty()) return fail("Target Points is Empty");

  std::vector<float> spacings = measureSpacings(kept, std::sqrt(ratio));
  if (spacings.empty()) return fail("the points coincide, so they have no spacing");

  const float lowest = percentile(spacings, kLowPercentile);
  const float highest = percentile(spacings, kHighPercentile);
  for (float& spacing : spacings) spacing = std::clamp(spacing, lowest, highest);

  min = lowest;
  max = highest;
  median = spacings[spacings.size() / 2];
  mean = std::accumulate(spacings.begin(), spacings.end(), 0.0) / spacings.size();
  logDebug("mean_res:", mean, ",med_res:", median);
  return true;
}

}  // namespace quiltmere::core
