#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/geodesy/SRSTransformation.h"
#include "core/pointcloud/PointCloud.h"
#include "master/pointcloud/SensorTrajectory.h"

// What the importers of all formats share. A step that fails has written an ERROR line.

namespace quiltmere::master {

/// Takes coordinates from the system of a file into that of its cloud.
class ImportConversion {
 public:
  /// Gives a cloud that has no system yet the target system, or without one an ENU frame at
  /// `sensorInInput`. An input system that is empty or unknown leaves the cloud and all points as
  /// they are.
  static std::optional<ImportConversion> Into(core::PointCloud& cloud, const std::string& inputSrs,
                                              const std::string& targetSrs,
                                              const Eigen::Vector3d& sensorInInput);

  /// A point that cannot be converted comes back not finite.
  Eigen::Vector3d Apply(const Eigen::Vector3d& point) const;
  std::vector<Eigen::Vector3d> Apply(std::vector<Eigen::Vector3d> points) const;

 private:
  RefPtr<const core::SRSTransformation> cloudFromInput_;
};

/// Logs that a point, given in the input system, cannot be converted, and gives false.
bool failToConvert(const Eigen::Vector3d& pointInInput);

enum class PointOutcome { Keep, Skip, Fail };

/// Appends the unit vector from a point towards where the sensor was at `time`. A point that no
/// trajectory covers is to be skipped.
PointOutcome appendNormal(const SensorTrajectories& trajectories, double time,
                          const ImportConversion& conversion, const Eigen::Vector3d& pointInCloud,
                          core::ScanPoints& points);

/// The stored form of an intensity from 0 to 1; others are clamped, and NaN counts as 0.
std::uint16_t encodeIntensity(double fraction);

/// Records the count of a scan's points, and grows the cloud's box by them.
void finishScan(core::PointCloudScan& scan, core::PointCloud& cloud);

/// Sets the cloud's four resolutions from its loaded points.
bool computeResolution(core::PointCloud& cloud);

}  // namespace quiltmere::master
