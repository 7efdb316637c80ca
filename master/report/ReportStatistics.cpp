#include "master/report/ReportStatistics.h"

#include <limits>
#include <numeric>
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

/// A part of an offset this much smaller than the coordinates it came from is their rounding.
constexpr double kRoundingOfCoordinates = 64 * std::numeric_limits<double>::epsilon();

/// Zero when `value` is no more than `rounding`.
double beyond(double rounding, double value) { return std::abs(value) <= rounding ? 0.0 : value; }

/// Zero when `value` is no more than the rounding of figures of size `scale`.
double withoutRounding(double value, double scale) {
  return beyond(kRoundingOfCoordinates * scale, value);
}

/// The residuals of a point seen at a pixel by a camera. Those no larger than the rounding of the
/// coordinates that they come from count as 0, so that an exact survey shows none.
SquaredResidual measureResidual(const core::Pose& pose, const core::IntrinsicBase& model,
                                const Vector3d& point, const Eigen::Vector2d& pixel, bool withRay) {
  const Vector3d pointInCamera = pose.Apply(point);
  const double roundingInMetres =
      kRoundingOfCoordinates *
      std::max(point.cwiseAbs().maxCoeff(), pose.origin.cwiseAbs().maxCoeff());
  const double pixelsPerMetre = model.GetCalibrationMatrix()(0, 0) / std::abs(pointInCamera.z());
  const double roundingInPixels =
      roundingInMetres * pixelsPerMetre + kRoundingOfCoordinates * pixel.cwiseAbs().maxCoeff();
  const double reprojection =
      beyond(roundingInPixels, (model.Project(pointInCamera) - pixel).norm());
  SquaredResidual squared{reprojection * reprojection, 0};
  if (withRay) {
    const Vector3d rayInCamera = model.PixelToNormalized(model.UndistortPixel(pixel)).homogeneous();
    const double ray =
        beyond(roundingInMetres, pointInCamera.cross(rayInCamera).norm() / rayInCamera.norm());
    squared.ray = ray * ray;
  }
  return squared;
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
    return measureResidual(pose, *model, point, seen.pixel, true);
  }

 private:
  struct Camera {
    core::Pose pose;
    const core::IntrinsicBase* model;
  };

  std::unordered_map<std::int32_t, Camera> cameras_;
};

void explainSkipped(const core::Calibration& calibration, const core::Measurement& seen) {
  if (!calibration.views.Contains(seen.viewId)) {
    logError("invalid photoid:", seen.viewId);
  } else if (seen.pixel.hasNaN()) {
    logError("invalid imagePos:", seen.viewId);
  }
}

enum class Use : std::uint8_t { UnknownPhoto, Skipped, Used };

struct Residual {
  SquaredResidual squared;
  /// Of the photo in the calibration's views.
  std::int32_t place = -1;
  Use use = Use::UnknownPhoto;
};

/// Measures tie points against the views of a calibration, which it finds by their place.
class TrackMeasurer {
 public:
  explicit TrackMeasurer(const core::Calibration& calibration)
      : places_(calibration.IndexViews()), cameras_(calibration.views.size()) {
    for (std::size_t place = 0; place < calibration.views.size(); ++place) {
      const core::View& view = calibration.views.elements()[place];
      const core::IntrinsicBase* model = calibration.FindIntrinsic(view);
      if (model && view.HasValidPose()) cameras_[place] = {view.pose->pose, model};
    }
  }

  std::size_t PlaceCount() const { return cameras_.size(); }

  /// The place of the first photo of the calibration that shows the track; `PlaceCount` for none.
  std::size_t FirstPlace(const core::CalibrationPoint& track) const {
    for (const auto& seen : track.measurements) {
      if (const auto place = places_.Find(seen.viewId)) return static_cast<std::size_t>(*place);
    }
    return PlaceCount();
  }

  /// `withRay` also gives the ray distance; the reprojection error is the same either way.
  Residual Measure(const Vector3d& point, const core::Measurement& seen, bool withRay) const {
    Residual residual;
    const auto place = places_.Find(seen.viewId);
    if (!place) return residual;
    residual.place = *place;
    residual.use = Use::Skipped;
    const Camera& camera = cameras_[static_cast<std::size_t>(*place)];
    if (!camera.model || seen.pixel.hasNaN()) return residual;
    residual.use = Use::Used;
    residual.squared = measureResidual(camera.pose, *camera.model, point, seen.pixel, withRay);
    return residual;
  }

 private:
  /// The pose is held here, beside the model, so that a camera's data lies together.
  struct Camera {
    core::Pose pose;
    const core::IntrinsicBase* model = nullptr;
  };

  IntegerIndex places_;
  std::vector<Camera> cameras_;
};

/// The tracks of a batch in the order of the first photo that shows them, so that tracks measured
/// one after another mostly meet the same cameras, whose data then stays in the cache.
void orderByFirstPhoto(const core::CalibrationPoint* const* tracks, std::size_t count,
                       const TrackMeasurer& measurer, std::vector<std::size_t>& places,
                       std::vector<std::uint32_t>& order) {
  places.resize(count);
  parallelFor(
      count, [&](std::size_t i) { places[i] = measurer.FirstPlace(*tracks[i]); }, kTracksPerTask);
  std::vector<std::uint32_t> starts(measurer.PlaceCount() + 2);
  for (const std::size_t place : places) ++starts[place + 1];
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  order.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    order[starts[places[i]]++] = static_cast<std::uint32_t>(i);
}

/// Measures the tracks in parallel, a batch at a time, and hands each track with its residuals
/// to `fold` in their order: the memory is that of a batch, and the sums are added in one order.
template <class Fold>
void measureTracks(const std::vector<const core::CalibrationPoint*>& tracks,
                   const TrackMeasurer& measurer, bool withRay, const Fold& fold) {
  constexpr std::size_t kTracksPerBatch = 1 << 15;
  std::vector<std::size_t> starts;
  std::vector<Residual> residuals;
  std::vector<std::size_t> places;
  std::vector<std::uint32_t> order;
  for (std::size_t first = 0; first < tracks.size(); first += kTracksPerBatch) {
    const std::size_t count = std::min(kTracksPerBatch, tracks.size() - first);
    starts.assign(1, 0);
    for (std::size_t i = 0; i < count; ++i) {
      starts.push_back(starts.back() + tracks[first + i]->measurements.size());
    }
    residuals.resize(starts.back());
    orderByFirstPhoto(tracks.data() + first, count, measurer, places, order);
    parallelFor(
        count,
        [&](std::size_t k) {
          const std::size_t i = order[k];
          const core::CalibrationPoint& track = *tracks[first + i];
          Residual* next = residuals.data() + starts[i];
          for (const auto& seen : track.measurements) {
            *next++ = measurer.Measure(track.position, seen, withRay);
          }
        },
        kTracksPerTask);
    for (std::size_t i = 0; i < count; ++i) fold(*tracks[first + i], residuals.data() + starts[i]);
  }
}

/// Goes through the single reprojection errors of the tracks again.
auto reprojectionErrorsOf(const std::vector<const core::CalibrationPoint*>& tracks,
                          const TrackMeasurer& measurer) {
  return [&tracks, &measurer](const auto& visit) {
    measureTracks(tracks, measurer, false,
                  [&](const core::CalibrationPoint& track, const Residual* residual) {
                    for (std::size_t i = 0; i < track.measurements.size(); ++i, ++residual) {
                      if (residual->use == Use::Used && !std::isnan(residual->squared.reprojection))
                        visit(std::sqrt(residual->squared.reprojection));
                    }
                  });
  };
}

/// The middle of values given by how often each occurs.
std::int32_t medianOfCounts(const std::vector<std::uint64_t>& occurrences) {
  const std::uint64_t total =
      std::accumulate(occurrences.begin(), occurrences.end(), std::uint64_t{0});
  if (total == 0) return 0;
  std::uint64_t below = 0;
  std::size_t value = 0;
  while (below + occurrences[value] <= total / 2) below += occurrences[value++];
  return static_cast<std::int32_t>(value);
}

/// The surveyed position in the calibration's frame. The triangulated one supplies the coordinates
/// that were not surveyed.
Vector3d GetControlPointReferencePosition(const core::CalibrationControlPoint& point,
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

/// The offset of the triangulated position from the reference, split along the vertical. Parts
/// that are only the rounding of the coordinates count as 0, so that a point that fits exactly
/// shows no error.
ControlPointStatistics::Offset ComputeControlPointError(const Vector3d& triangulated,
                                                        const Vector3d& reference,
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
  const Vector3d reference = GetControlPointReferencePosition(point, system, triangulated);

  ControlPointStatistics statistics;
  if (triangulated) {
    const auto up = system ? core::upDirectionInECEF(system, *triangulated) : Vector3d(0, 0, 1);
    statistics.offset = ComputeControlPointError(*triangulated, reference, up, point.category);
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

ReportTracks ReportTracks::Of(const core::Calibration& calibration) {
  ReportTracks own;
  own.tracks.reserve(calibration.tracks.size());
  for (const auto& track : calibration.tracks) own.tracks.push_back(&track);
  return own;
}

ReportStatistics computeTiePointStatistics(const core::Calibration& calibration) {
  return computeTiePointStatistics(calibration, ReportTracks::Of(calibration));
}

ReportStatistics computeTiePointStatistics(const core::Calibration& calibration,
                                           const ReportTracks& tracks) {
  const TrackMeasurer measurer(calibration);
  std::vector<PhotoStatistics> byPlace(measurer.PlaceCount());
  // One observation for each tie point: its mean.
  PhotoStatistics ofAllPoints;
  StreamedMedian errors;
  std::vector<std::uint64_t> pointsByPhotoCount;
  measureTracks(tracks.tracks, measurer, true,
                [&](const core::CalibrationPoint& track, const Residual* residual) {
                  PhotoStatistics ofPoint;
                  std::size_t photos = 0;
                  for (const auto& seen : track.measurements) {
                    const Residual& used = *residual++;
                    if (used.use == Use::UnknownPhoto && !tracks.countsUnknownPhotos) continue;
                    ++photos;
                    if (used.use == Use::Used) {
                      add(ofPoint, used.squared);
                      add(byPlace[static_cast<std::size_t>(used.place)], used.squared);
                      if (!std::isnan(used.squared.reprojection)) {
                        errors.Add(std::sqrt(used.squared.reprojection));
                      }
                    } else {
                      explainSkipped(calibration, seen);
                    }
                  }
                  if (pointsByPhotoCount.size() <= photos) pointsByPhotoCount.resize(photos + 1);
                  ++pointsByPhotoCount[photos];
                  if (ofPoint.observations == 0) return;
                  add(ofAllPoints, {ofPoint.sumSquaredReprojectionError / ofPoint.observations,
                                    ofPoint.sumSquaredRayDistance / ofPoint.observations});
                });

  ReportStatistics statistics;
  for (std::size_t place = 0; place < byPlace.size(); ++place) {
    if (byPlace[place].observations == 0) continue;
    statistics.photoStatistics[calibration.views.elements()[place].id] = byPlace[place];
  }
  std::vector<std::int32_t> pointsPerPhoto;
  for (const auto& [id, photo] : statistics.photoStatistics)
    pointsPerPhoto.push_back(photo.observations);
  statistics.tiePointCount = static_cast<std::int64_t>(tracks.tracks.size());
  statistics.medianTiePointsPerPhoto = medianOrZero(std::move(pointsPerPhoto));
  statistics.medianPhotosPerTiePoint = medianOfCounts(pointsByPhotoCount);
  statistics.medianReprojectionError = errors.Find(reprojectionErrorsOf(tracks.tracks, measurer));
  statistics.rmsReprojectionError = ofAllPoints.RmsReprojectionError();
  statistics.rmsRayDistance = ofAllPoints.RmsRayDistance();
  return statistics;
}

std::map<std::wstring, ControlPointStatistics> ComputeControlPointStatistics(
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
