/*
 * Holds the steps that importers share: settling the cloud's reference system, converting points,
 * deriving normals from trajectories, encoding intensities and closing a scan or a whole cloud. A
 * conversion is obtained first, and this call may also give the cloud its system, so later calls
 * for the same cloud lead to the same target. Points and sensor positions then pass through it. A
 * scan is finished once its points are in, and the resolutions follow when all scans are.
 */
#include "master/pointcloud/ImportSteps.h"

#include <cmath>

#include "core/geodesy/SpatialReferenceManager.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "core/pointcloud/PointSpacing.h"
#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

using core::SpatialReference;
using core::SRSTransformation;

/// Five decimals of a degree, which is about a metre.
constexpr double kOriginStepsPerDegree = 100000;
constexpr double kIntensitySteps = 65535;

RefPtr<SpatialReference> createSystem(const std::string& definition) {
  RefPtr<SpatialReference> system = SpatialReference::Create(L"", definition);
  if (!system) logError("srs is invalid:", definition);
  return system;
}

std::optional<std::string> enuFrameAt(const SpatialReference& system,
                                      const Eigen::Vector3d& point) {
  // The frame's origin has to be given in degrees, so the point goes to WGS84 first, whatever
  // system the file uses.
  const RefPtr<SRSTransformation> toWgs84 =
      SRSTransformation::Create(&system, core::SpatialReferenceManager::Instance()->GetWGS84());
  if (toWgs84) {
    const Eigen::Vector3d place = toWgs84->Transform(point);
    const auto round = [](double degrees) {
      return std::round(degrees * kOriginStepsPerDegree) / kOriginStepsPerDegree;
    };
    // Latitude is y and longitude is x, hence the swapped order. A longitude of 8.1234567 is
    // rounded to 8.12346. The height plays no part in the frame.
    if (place.allFinite()) return core::makeENUDefinition(round(place.y()), round(place.x()));
  }
  logError("SRSTransformation Transform point Failed");
  return std::nullopt;
}

}  // namespace

std::optional<ImportConversion> ImportConversion::Into(core::PointCloud& cloud,
                                                       const std::string& inputSrs,
                                                       const std::string& targetSrs,
                                                       const Eigen::Vector3d& sensorInInput) {
  // A conversion without a transformation passes points through unchanged. That is what an empty
  // or unknown input system gets, and the cloud is then left without a change to its system.
  ImportConversion conversion;
  if (inputSrs.empty()) return conversion;
  const auto input = createSystem(inputSrs);
  if (!input) return std::nullopt;
  if (input->IsUnknown()) return conversion;

  // A system that the cloud already has outranks the requested target, since all its scans must
  // share one. If both are empty, the frame is made at the sensor.
  std::optional<std::string> definition = cloud.GetSRS().empty() ? targetSrs : cloud.GetSRS();
  if (definition->empty()) definition = enuFrameAt(*input, sensorInInput);
  // An empty optional means that the frame could not be made, which has been logged already.
  const auto target = definition ? createSystem(*definition) : nullptr;
  if (!target) return std::nullopt;

  conversion.cloudFromInput_ = SRSTransformation::Create(input.get(), target.get());
  if (!conversion.cloudFromInput_) {
    logError("no transformation from ", inputSrs, " to ", *definition);
    return std::nullopt;
  }
  // Set last, so that none of the failures above changes the cloud's system.
  cloud.SetSRS(target->GetWKT());
  return conversion;
}

Eigen::Vector3d ImportConversion::Apply(const Eigen::Vector3d& point) const {
  return cloudFromInput_ ? cloudFromInput_->Transform(point) : point;
}

std::vector<Eigen::Vector3d> ImportConversion::Apply(std::vector<Eigen::Vector3d> points) const {
  if (cloudFromInput_ && !cloudFromInput_->TransformPoints(points)) {
    // One by one, to show which of them is at fault.
    for (Eigen::Vector3d& point : points) point = Apply(point);
  }
  return points;
}

bool failToConvert(const Eigen::Vector3d& pointInInput) {
  return fail("SRSTransformation Transform point Failed:", "x:", pointInInput.x(),
              ",y:", pointInInput.y(), ",z:", pointInInput.z());
}

PointOutcome appendNormal(const SensorTrajectories& trajectories, double time,
                          const ImportConversion& conversion, const Eigen::Vector3d& pointInCloud,
                          core::ScanPoints& points) {
  Eigen::Vector3d sensor;
  const SensorTrajectory* trajectory = interpolateTrajectoryPosition(trajectories, time, sensor);
  // Comes before any conversion: a time outside all trajectories leaves `sensor` without a
  // meaningful value.
  if (!trajectory) return PointOutcome::Skip;

  // A converted trajectory is already in the cloud's system; any other is still in the input
  // system, like the raw points.
  const Eigen::Vector3d sensorInCloud = trajectory->converted ? sensor : conversion.Apply(sensor);
  if (!sensorInCloud.allFinite()) {
    failToConvert(sensor);
    return PointOutcome::Fail;
  }
  const Eigen::Vector3d towardsSensor = sensorInCloud - pointInCloud;
  // A sensor exactly at the point gives no direction to normalize.
  if (towardsSensor.squaredNorm() == 0) {
    logError("normal is zero");
    return PointOutcome::Fail;
  }
  // The difference is taken in double and only the unit vector is cut to float, so large
  // coordinates cost no precision. Sensor (0, 0, 10) and point (0, 0, 4) give (0, 0, 1). Nothing
  // is appended on the other paths, which keeps normals in step with positions.
  points.normals.push_back(towardsSensor.normalized().cast<float>());
  return PointOutcome::Keep;
}

std::uint16_t encodeIntensity(double fraction) {
  const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 0;
  // The range is centred on zero and the signed value's bits are returned as unsigned. Fraction
  // 0.5 gives 0 and 1 gives 32767; 0.25 gives -16383.75, which is cut to -16383 and returned as
  // 49153.
  return static_cast<std::int16_t>((clamped - 0.5) * kIntensitySteps);
}

void finishScan(core::PointCloudScan& scan, core::PointCloud& cloud) {
  scan.SetNumPoints(scan.GetPoints().positions.size());
  // The box is extended as a local value and written back, so boxes of earlier scans stay
  // included.
  quiltmereSDK::BoundingBox3D box = cloud.GetBoundingBox();
  box.Extend(scan.GetBoundingBox());
  cloud.SetBoundingBox(box);
}

bool computeResolution(core::PointCloud& cloud) {
  double min = 0, median = 0, mean = 0, max = 0;
  // The estimate fills the four locals by reference. They reach the cloud only after success, so a
  // failure leaves its resolutions as they were.
  const auto estimate = [&](const std::vector<Eigen::Vector3d>& positions) {
    return core::estimatePointSpacing(positions, min, median, mean, max);
  };
  // A single scan, which may be most of the memory, needs no copy.
  const auto& scans = cloud.GetScans();
  const bool estimated = scans.size() == 1 ? estimate(scans.front()->GetPoints().positions)
                                           : estimate(cloud.CollectPositions());
  if (!estimated) return fail("ComputeResolution Failed!");

  cloud.SetMinResolution(min);
  cloud.SetMedianResolution(median);
  cloud.SetMeanResolution(mean);
  cloud.SetMaxResolution(max);
  return true;
}

}  // namespace quiltmere::master
