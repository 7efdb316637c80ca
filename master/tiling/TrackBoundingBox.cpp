/*
 * Finds the box around track points and laser scans, and widens it in proportion to the ground
 * resolution. Points go through boxOfFinitePoints, which converts and bounds them in parallel
 * batches, and the result goes to completeTrackBoundingBox, which adds the scans and then the
 * margins. The rounding to powers of ten used for geographic margins also serves callers that need
 * round coordinates.
 */
#include "master/tiling/TrackBoundingBox.h"

#include <cmath>

#include "core/camera/TrackPoint.h"
#include "core/geodesy/Longitudes.h"
#include "core/geodesy/SRSTransformation.h"
#include "core/pointcloud/PointClouds.h"
#include "foundation/Parallel.h"
#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

using quiltmereSDK::BoundingBox3D;

// In multiples of the ground resolution.
constexpr double kGeographicMargin = 250;
constexpr double kLocalMargin = 0.025;
constexpr double kLargestRoundingUnit = 50;

// Zero, negative, infinite and NaN resolutions count as unknown. Their logarithm would give no
// usable power.
bool isKnown(double resolution) { return std::isfinite(resolution) && resolution > 0; }

// The largest power of ten that is not above 50 resolutions. A resolution of 0.04 gives 2 and so
// power 0, a unit of 1, and 0.01 gives 0.5 and so power -1, a unit of 0.1.
int roundingPower(double resolution) {
  return static_cast<int>(std::floor(std::log10(kLargestRoundingUnit * resolution)));
}

// The box stays as constructed when no point is finite.
BoundingBox3D boxOfFinite(const std::vector<Eigen::Vector3d>& points) {
  BoundingBox3D box;
  for (const Eigen::Vector3d& point : points) {
    if (point.allFinite()) box.Extend(point);
  }
  return box;
}

/// In place. Points that cannot be converted come back not finite.
void transformBatch(std::vector<Eigen::Vector3d>& batch,
                    const core::SRSTransformation& transformation) {
  // One NaN fails a whole batch.
  if (!transformation.TransformPoints(batch)) {
    // Converted one by one, the good points of the batch are kept and only the bad ones are lost.
    for (Eigen::Vector3d& point : batch) point = transformation.Transform(point);
  }
}

// Converts the bounding box of each scan, not its points. The conversion is left out when there is
// no target or the cloud names no system.
BoundingBox3D boxOfScans(const core::PointCloud& cloud, const core::SpatialReference* target) {
  RefPtr<core::SRSTransformation> targetFromCloud;
  if (target && !cloud.GetSRS().empty()) {
    const RefPtr<core::SpatialReference> system =
        core::SpatialReference::Create(L"pointcloudSR", cloud.GetSRS());
    targetFromCloud = core::SRSTransformation::Create(system.get(), target);
  }
  BoundingBox3D box;
  for (const auto& scan : cloud.GetScans()) {
    box.Extend(core::transformBox(scan->GetBoundingBox(), targetFromCloud.get()));
  }
  return box;
}

void addMargin(double& lower, double& upper, double resolution, bool geographic) {
  if (!isKnown(resolution)) return;
  const double margin = (geographic ? kGeographicMargin : kLocalMargin) * resolution;
  lower -= margin;
  upper += margin;
  if (!geographic) return;
  lower = floorToPowerOfTen(lower, roundingPower(resolution));
  upper = ceilToPowerOfTen(upper, roundingPower(resolution));
}

}  // namespace

// The transformation is applied only when `geographic` is set, and is otherwise ignored.
BoundingBox3D computeTrackBoundingBox(const std::vector<Eigen::Vector3d>& points,
                                      const Eigen::Vector3d& resolution,
                                      const core::SRSTransformation* transformation,
                                      const core::PointClouds* pointClouds,
                                      const core::SpatialReference* targetReference,
                                      bool geographic) {
  const auto pointAt = [&points](std::size_t i) { return points[i]; };
  return completeTrackBoundingBox(
      boxOfFinitePoints(points.size(), pointAt, geographic ? transformation : nullptr), resolution,
      pointClouds, targetReference, geographic);
}

BoundingBox3D completeTrackBoundingBox(BoundingBox3D box, const Eigen::Vector3d& resolution,
                                       const core::PointClouds* pointClouds,
                                       const core::SpatialReference* targetReference,
                                       bool geographic) {
  logDebug("Compute track bounding box");
  const bool inDegrees = targetReference && targetReference->IsGeographic();
  if (pointClouds) {
    for (const auto& cloud : pointClouds->GetPointClouds()) {
      // Scans are added before the margins, so that these surround the points and the scans
      // together.
      core::extendBox(box, boxOfScans(*cloud, targetReference), inDegrees);
    }
  }
  // A box that holds nothing is returned as it is, since a margin has no meaning for it.
  if (!box.IsValid()) return box;
  for (int axis = 0; axis < 3; ++axis) {
    addMargin(box.min[axis], box.max[axis], resolution[axis], geographic);
  }
  // Comes last, because margin and rounding may push a bound too far.
  if (inDegrees) core::keepOnTheEarth(box);
  return box;
}

// `pointAt` is called from several threads at once, so it must allow that. Without points there
// are no batches and the box stays as constructed.
BoundingBox3D boxOfFinitePoints(std::size_t count,
                                const std::function<Eigen::Vector3d(std::size_t)>& pointAt,
                                const core::SRSTransformation* transformation) {
  constexpr std::size_t kBatch = core::kTrackGrain;
  // Rounds up, so that a last batch that is not full gets a box too: 250 points in batches of 100
  // would make 3.
  std::vector<BoundingBox3D> boxes((count + kBatch - 1) / kBatch);
  parallelFor(boxes.size(), [&](std::size_t index) {
    std::vector<Eigen::Vector3d> batch;
    batch.reserve(kBatch);
    for (std::size_t i = index * kBatch; i < std::min(count, (index + 1) * kBatch); ++i) {
      batch.push_back(pointAt(i));
    }
    if (transformation) transformBatch(batch, *transformation);
    // Each batch writes only its own box, so the threads need no lock.
    boxes[index] = boxOfFinite(batch);
  });
  // In the order of the points, so that of equal bounds (0 and -0) the first stays, as it would
  // point by point.
  BoundingBox3D box;
  for (const BoundingBox3D& ofBatch : boxes) box.Extend(ofBatch);
  return box;
}

// Rounds towards minus infinity, also below zero: with power 2, 1234 becomes 1200 and -1234
// becomes -1300.
double floorToPowerOfTen(double value, int power) {
  const double unit = std::pow(10.0, power);
  return std::floor(value / unit) * unit;
}

// The counterpart for upper bounds: with power 2, 1234 becomes 1300 and -1234 becomes -1200.
double ceilToPowerOfTen(double value, int power) {
  const double unit = std::pow(10.0, power);
  return std::ceil(value / unit) * unit;
}

// With a resolution of 0.04 the unit is 1 and 7.8 becomes 7. With an unknown resolution the value
// comes back unrounded.
double floorForResolution(double value, double resolution) {
  return isKnown(resolution) ? floorToPowerOfTen(value, roundingPower(resolution)) : value;
}

// Keeps the number and order of the points, so that results still match their inputs by index.
// Those that cannot be converted are not finite.
std::vector<Eigen::Vector3d> transformInParallel(std::vector<Eigen::Vector3d> points,
                                                 const core::SRSTransformation& transformation) {
  constexpr std::size_t kBatch = core::kTrackGrain;
  parallelFor((points.size() + kBatch - 1) / kBatch, [&](std::size_t index) {
    Eigen::Vector3d* const first = points.data() + index * kBatch;
    Eigen::Vector3d* const last = points.data() + std::min(points.size(), (index + 1) * kBatch);
    // The conversion takes a whole vector, so each batch is copied out and back. The ranges do not
    // overlap, and no two threads write the same point.
    std::vector<Eigen::Vector3d> batch(first, last);
    transformBatch(batch, transformation);
    std::copy(batch.begin(), batch.end(), first);
  });
  return points;
}

}  // namespace quiltmere::master
