#include "master/report/ReportStatistics.h"

#include <limits>
#include <unordered_map>

#include <Eigen/Geometry>

#include "core/camera/Calibration.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/Parallel.h"
#include "foundation/Statistics.h"
#include "foundation/text/Log.h"

namespace quiltmere::master {
namespace {

using core::ControlPointCategory;
using Eigen::Vector3d;

constexpr std::size_t kFewestControlPoints = 3;
constexpr int kFewestControlPointPhotos = 3;
constexpr std::size_t kTracksPerTask = 1024;

struct SquaredResidual {
  double reprojection = 0;
  double ray = 0;
};

std::optional<double> rootOfMean(double sum, double count) {
  if (count == 0) return std::nullopt;
  return std::sqrt(sum / count);
}

void add(PhotoStatistics& sums, const SquaredResidual& residual) {
  ++sums.observations;
  sums.sumSquaredReprojectionError += residual.reprojection;
  sums.sumSquaredRayDistance += residual.ray;
}

template <class T>
T medianOrZero(std::vector<T> values) {
  return values.empty() ? 0 : static_cast<T>(median(values.begin(), values.end()));
}

/// The views that have a pose and a camera model.
class Cameras {
 public:
  explicit Cameras(const core::Calibration& calibration) {
    for (const core::View& view : calibration.views) {
      const core::IntrinsicBase* model = calibration.FindIntrinsic(view);
      if (model && view.HasValidPose()) cameras_.emplace(view.id, Camera{view.pose->pose, model});
    }
  }

  /// None for a measurement that takes no part.
  std::optional<SquaredResidual> Measure(const Vector3d& point,
                                         const core::Measurement& seen) const {
    const auto found = cameras_.find(seen.viewId);
    if (found == cameras_.end() || seen.pixel.hasNaN()) return std::nullopt;
    const auto& [pose, model] = found->second;
    const Vector3d pointInCamera = pose.Apply(point);
    const Vector3d rayInCamera =
        model->PixelToNormalized(model->UndistortPixel(seen.pixel)).homogeneous();
    return SquaredResidual{
        (model->Project(pointInCamera) - seen.pixel).squaredNorm(),
        pointInCamera.cross(rayInCamera).squaredNorm() / rayInCamera.squaredNorm()};
  }

 private:
  struct Camera {
    core::Pose pose;
    const core::IntrinsicBase* model;
  };

  std::unordered_map<std::int32_t, Camera> cameras_;
};

/// One for each measurement of each track, in their order.
std::vector<std::optional<SquaredResidual>> measureTracks(const core::Calibration& calibration) {
  const auto& tracks = calibration.tracks;
  std::vector<std::size_t> starts = {0};
  for (const auto& track : tracks) starts.push_back(starts.back() + track.measurements.size());

  const Cameras cameras(calibration);
  std::vector<std::optional<SquaredResidual>> residuals(starts.back());
  const auto measure = [&](std::size_t index) {
    auto* next = residuals.data() + starts[index];
    for (const auto& seen : tracks[index].measurements)
      *next++ = cameras.Measure(tracks[index].position, seen);
  };
  parallelFor(tracks.size(), measure, kTracksPerTask);
  return residuals;
}

void explainSkipped(const core::Calibration& calibration, const core::Measurement& seen) {
  if (!calibration.views.Contains(seen.viewId)) {
    logError("invalid photoid:", seen.viewId);
  } else if (seen.pixel.hasNaN()) {
    logError("invalid imagePos:", seen.viewId);
  }
}

/// The surveyed position in the calibration's frame. The triangulated one supplies the coordinates
/// that were not surveyed.
Vector3d referencePosition(const core::CalibrationControlPoint& point,
                           const core::SpatialReference* system,
                           const boost::optional<Vector3d>& triangulated) {
  if (!system) return point.position;
  Vector3d surveyed = point.position;
  if (const auto found = triangulated ? system->FromECEF(*triangulated) : boost::none) {
    if (point.category == ControlPointCategory::Horizontal) surveyed.z() = found->z();
    if (point.category == ControlPointCategory::Vertical) surveyed.head<2>() = found->head<2>();
  }
  return system->ToECEF(surveyed).value_or(point.position);
}

/// A part of an offset this much smaller than the coordinates it came from is their rounding.
constexpr double kRoundingOfCoordinates = 64 * std::numeric_limits<double>::epsilon();

/// Zero when `value` is no more than the rounding of figures of size `scale`.
double withoutRounding(double value, double scale) {
  return std::abs(value) <= kRoundingOfCoordinates * scale ? 0.0 : value;
}

/// The offset of the triangulated position from the reference, split along the vertical. Parts
/// that are only the rounding of the coordinates count as 0, so that a point that fits exactly
/// shows no error.
ControlPointStatistics::Offset splitOffset(const Vector3d& triangulated, const Vector3d& reference,
                                           const boost::optional<Vector3d>& up,
                                           ControlPointCategory category) {
  const double scale =
      std::max(triangulated.cwiseAbs().maxCoeff(), reference.cwiseAbs().maxCoeff());
  const Vector3d offset = triangulated - reference;
  ControlPointStatistics::Offset result;
  result.error = withoutRounding(offset.norm(), scale);
  if (!up || result.error == 0) return result;
  const double vertical = offset.dot(*up);
  if (category != ControlPointCategory::Horizontal)
    result.verticalError = withoutRounding(vertical, scale);
  if (category != ControlPointCategory::Vertical)
    result.horizontalError = withoutRounding((offset - vertical * *up).norm(), scale);
  return result;
}

ControlPointStatistics measureControlPoint(const core::CalibrationControlPoint& point,
                                           const core::Calibration& calibration,
                                           const Cameras& cameras) {
  const auto* system = calibration.srsManager->GetOrCreate(point.srsDefinition, L"");
  if (!system) logToClog(LogLevel::Warning, "Create sr failed");
  const auto triangulated = calibration.TriangulateControlPoint(point, /*refine=*/true);
  const Vector3d reference = referencePosition(point, system, triangulated);

  ControlPointStatistics statistics;
  if (triangulated) {
    const auto up = system ? core::upDirectionInECEF(system, *triangulated) : Vector3d(0, 0, 1);
    statistics.offset = splitOffset(*triangulated, reference, up, point.category);
  }
  for (const auto& seen : point.measurements) {
    if (const auto residual = cameras.Measure(reference, seen)) add(statistics, *residual);
  }
  return statistics;
}

}  // namespace

std::optional<double> PhotoStatistics::RmsReprojectionError() const {
  return rootOfMean(sumSquaredReprojectionError, observations);
}

std::optional<double> PhotoStatistics::RmsRayDistance() const {
  return rootOfMean(sumSquaredRayDistance, observations);
}

ReportStatistics computeTiePointStatistics(const core::Calibration& calibration) {
  const auto residuals = measureTracks(calibration);
  auto residual = residuals.begin();

  ReportStatistics statistics;
  // One observation for each tie point: its mean.
  PhotoStatistics ofAllPoints;
  std::vector<double> errors;
  std::vector<std::int32_t> photosPerPoint;
  for (const auto& track : calibration.tracks) {
    PhotoStatistics ofPoint;
    for (const auto& seen : track.measurements) {
      if (const auto& used = *residual++) {
        add(ofPoint, *used);
        add(statistics.photoStatistics[seen.viewId], *used);
        if (!std::isnan(used->reprojection)) errors.push_back(std::sqrt(used->reprojection));
      } else {
        explainSkipped(calibration, seen);
      }
    }
    photosPerPoint.push_back(static_cast<std::int32_t>(track.measurements.size()));
    if (ofPoint.observations == 0) continue;
    add(ofAllPoints, {ofPoint.sumSquaredReprojectionError / ofPoint.observations,
                      ofPoint.sumSquaredRayDistance / ofPoint.observations});
  }

  std::vector<std::int32_t> pointsPerPhoto;
  for (const auto& [id, photo] : statistics.photoStatistics)
    pointsPerPhoto.push_back(photo.observations);
  statistics.tiePointCount = static_cast<std::int64_t>(calibration.tracks.size());
  statistics.medianTiePointsPerPhoto = medianOrZero(std::move(pointsPerPhoto));
  statistics.medianPhotosPerTiePoint = medianOrZero(std::move(photosPerPoint));
  statistics.medianReprojectionError = medianOrZero(std::move(errors));
  statistics.rmsReprojectionError = ofAllPoints.RmsReprojectionError();
  statistics.rmsRayDistance = ofAllPoints.RmsRayDistance();
  return statistics;
}

std::map<std::wstring, ControlPointStatistics> computeControlPointStatistics(
    const core::Calibration& calibration) {
  if (calibration.controlPoints.size() < kFewestControlPoints) return {};
  const Cameras cameras(calibration);
  const auto isInKnownView = [&](const core::Measurement& seen) {
    return calibration.views.Contains(seen.viewId);
  };
  std::map<std::wstring, ControlPointStatistics> statistics;
  for (const auto& point : calibration.controlPoints) {
    const auto& seen = point.measurements;
    if (std::count_if(seen.begin(), seen.end(), isInKnownView) < kFewestControlPointPhotos)
      continue;
    statistics[point.name] = measureControlPoint(point, calibration, cameras);
  }
  return statistics;
}

}  // namespace quiltmere::master
