#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

// How well a calibration fits its measurements. A reprojection error is in pixels. A ray distance
// is how far a point lies from the ray of its measurement, in the calibration's units.

namespace quiltmere::core {
class Calibration;
struct CalibrationPoint;
}  // namespace quiltmere::core

namespace quiltmere::master {

struct PhotoStatistics {
  /// None without observations.
  std::optional<double> RmsReprojectionError() const;
  std::optional<double> RmsRayDistance() const;

  std::int32_t observations = 0;
  double sumSquaredReprojectionError = 0;
  double sumSquaredRayDistance = 0;
};

/// The sums are those of the surveyed position.
struct ControlPointStatistics : PhotoStatistics {
  /// From the surveyed to the triangulated position.
  struct Offset {
    double error = 0;
    double horizontalError = 0;
    /// Positive when the triangulated position is the higher one.
    double verticalError = 0;
  };

  /// None when the point could not be triangulated.
  std::optional<Offset> offset;
};

/// A median is the upper one, and 0 of nothing.
struct ReportStatistics {
  std::int64_t tiePointCount = 0;
  std::int32_t medianTiePointsPerPhoto = 0;
  std::int32_t medianPhotosPerTiePoint = 0;
  /// Every tie point weighs the same, however many photos show it. None without observations.
  std::optional<double> rmsReprojectionError;
  std::optional<double> rmsRayDistance;
  double medianReprojectionError = 0;
  /// By photo ID, for the photos that have observations.
  std::map<std::int32_t, PhotoStatistics> photoStatistics;
  /// The region of the tie points: in metres of its UTM zone for a geographic block.
  quiltmereSDK::BoundingBox3D roi;
};

/// The tie points that a report reads, where they lie.
struct ReportTracks {
  /// The calibration's own: every measurement counts, also one of a photo that it lacks.
  static ReportTracks Of(const core::Calibration& calibration);

  std::vector<const core::CalibrationPoint*> tracks;
  /// When false, the measurements of photos that the calibration lacks are passed over, as if they
  /// had been cleaned up: the tracks are those of its block, which it does not copy.
  bool countsUnknownPhotos = true;
};

/// All but the region. The figures do not depend on the number of threads.
ReportStatistics computeTiePointStatistics(const core::Calibration& calibration,
                                           const ReportTracks& tracks);
ReportStatistics computeTiePointStatistics(const core::Calibration& calibration);

/// By name, for the points that three photos show. Empty for fewer than three points.
std::map<std::wstring, ControlPointStatistics> ComputeControlPointStatistics(
    const core::Calibration& calibration);

}  // namespace quiltmere::master
