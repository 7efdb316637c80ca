/*
 * Finds GDAL's conversions between pairs of systems, keeps them in a cache, and runs points
 * through them from many threads. Between makes one prototype for each pair of definitions while
 * it holds the cache's lock. Apply picks a lane by the number of the calling thread, gives it a
 * clone of the prototype on first use, and converts the points batch by batch.
 */
#include "core/geodesy/OgrOperation.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include <cpl_error.h>
#include <ogr_spatialref.h>

#include "core/geodesy/OgrSystem.h"

namespace quiltmere::core {
namespace {

/// Enough points to hide the cost of a call into GDAL, and few enough for the stack.
constexpr std::size_t kBatchSize = 512;

// The mutex guards the map. Entries are never erased, so the pointers that Between gives out stay
// good.
struct OperationCache {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<OgrOperation>> byDefinitions;
};

OperationCache& operationCache() {
  // Never destroyed: at exit GDAL may have shut down first.
  static auto* const cache = new OperationCache;
  return *cache;
}

std::unique_ptr<OGRCoordinateTransformation> createCoordinateTransformation(
    const OgrSystem& source, const OgrSystem& target) {
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  const OGRSpatialReference from = source.CopyIn3D();
  const OGRSpatialReference to = target.CopyIn3D();
  return std::unique_ptr<OGRCoordinateTransformation>(
      OGRCreateCoordinateTransformation(&from, &to));
}

std::size_t threadNumber() {
  static std::atomic<std::size_t> threadCount{0};
  // Each thread draws its number once, at its first call, and keeps it; the counter is atomic so
  // that no two draw the same.
  thread_local const std::size_t number = threadCount++;
  return number;
}

}  // namespace

OgrOperation::OgrOperation(Transformation prototype, double sourceHeightFactor,
                           double targetHeightFactor)
    : sourceHeightFactor_(sourceHeightFactor), targetHeightFactor_(targetHeightFactor) {
  prototype_.transformation = std::move(prototype);
}

OgrOperation::~OgrOperation() = default;

const OgrOperation* OgrOperation::Between(const OgrSystem& source, const OgrSystem& target) {
  OperationCache& cache = operationCache();
  const std::lock_guard lock(cache.mutex);
  auto& operation = cache.byDefinitions[{source.GetDefinition(), target.GetDefinition()}];
  if (!operation) {
    Transformation prototype = createCoordinateTransformation(source, target);
    // The empty entry stays in the map, so the next call for this pair tries again.
    if (!prototype) return nullptr;
    operation.reset(
        new OgrOperation(std::move(prototype), source.GetHeightFactor(), target.GetHeightFactor()));
  }
  return operation.get();
}

OgrOperation::Transformation OgrOperation::CopyPrototype() const {
  // Lanes that are filled at the same moment would otherwise clone the one prototype together.
  const std::lock_guard lock(prototype_.mutex);
  Transformation copy(prototype_.transformation->Clone());
  if (!copy) throw std::runtime_error("cannot copy a coordinate transformation");
  copy->SetEmitErrors(false);
  return copy;
}

void OgrOperation::Apply(Eigen::Vector3d* points, std::size_t count) const {
  const CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
  // Thread 64 shares lane 0 with thread 0, and the lock makes one wait for the other.
  Lane& lane = lanes_[threadNumber() % kLaneCount];
  const std::lock_guard lock(lane.mutex);
  if (!lane.transformation) lane.transformation = CopyPrototype();
  // 1200 points go as batches of 512, 512 and 176.
  for (std::size_t first = 0; first < count; first += kBatchSize) {
    ApplyToBatch(*lane.transformation, points + first, std::min(kBatchSize, count - first));
  }
}

void OgrOperation::ApplyToBatch(OGRCoordinateTransformation& transformation,
                                Eigen::Vector3d* points, std::size_t count) const {
  double x[kBatchSize];
  double y[kBatchSize];
  double z[kBatchSize];
  int succeeded[kBatchSize];
  for (std::size_t i = 0; i < count; ++i) {
    x[i] = points[i].x();
    y[i] = points[i].y();
    // With a source factor of 0.3048, a height of 100 goes in as 30.48; the result is divided by
    // the target's own factor on the way out.
    z[i] = points[i].z() * sourceHeightFactor_;
    // Cleared beforehand, so that a point counts as failed unless Transform marks it as done.
    succeeded[i] = false;
  }
  transformation.Transform(static_cast<int>(count), x, y, z, nullptr, succeeded);
  for (std::size_t i = 0; i < count; ++i) {
    points[i] = {x[i], y[i], z[i] / targetHeightFactor_};
    if (!succeeded[i]) points[i].setConstant(std::numeric_limits<double>::infinity());
  }
}

}  // namespace quiltmere::core
