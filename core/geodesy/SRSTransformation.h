#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/BoundingBox.h>

#include "core/geodesy/Pose.h"
#include "core/geodesy/SpatialReference.h"

namespace quiltmere::core {

class OgrOperation;

struct PlainPoint {
  double x = 0;
  double y = 0;
  double z = 0;
};

/// Converts coordinates from a source to a target reference system. Geographic points are longitude
/// first; heights are in the unit that the system's `GetZUnit` names.
///
/// It never changes, and any number of threads may use one at the same time. Only the first
/// transformation between two systems is slow to make.
class SRSTransformation : public Referenced {
 public:
  /// Null when either system is null or no conversion between them is known. The result shares
  /// ownership of both systems.
  static SRSTransformation* Create(const SpatialReference* source, const SpatialReference* target);

  SRSTransformation* Clone() const { return new SRSTransformation(*this); }
  /// The transformation from the target to the source, or null.
  SRSTransformation* Reverse() const { return Create(target_.get(), source_.get()); }

  /// Whether both systems are known and have the same definition. Points then pass unchanged.
  bool IsIdentity() const { return identity_; }
  /// Whether either system is unknown. Points then pass unchanged.
  bool HasUnKnown() const { return hasUnknown_; }
  /// Whether points come out as longitudes and latitudes.
  bool IsTargetGeographic() const { return target_->IsGeographic(); }

  /// A point that cannot be converted comes back with a NaN or an infinite coordinate: test the
  /// result with `allFinite()`.
  Eigen::Vector3d Transform(const Eigen::Vector3d& point) const;
  PlainPoint TransformPoint(const PlainPoint& point) const;

  /// Converts in place, faster than point by point. False, with nothing changed, when a coordinate
  /// is NaN or GDAL breaks down; single points that fail are marked as by `Transform`.
  template <class Allocator>
  bool TransformPoints(std::vector<Eigen::Vector3d, Allocator>& points) const {
    return TransformAllOrNone(points.data(), points.size());
  }

  /// Target units for each source unit along one source axis, at a point in the source system.
  /// None where points cannot be converted.
  boost::optional<double> GetXScale(const Eigen::Vector3d& point) const { return Scale(point, 0); }
  boost::optional<double> GetYScale(const Eigen::Vector3d& point) const { return Scale(point, 1); }
  boost::optional<double> GetZScale(const Eigen::Vector3d& point) const { return Scale(point, 2); }

  /// The orthonormal matrix that best takes source directions to target directions, at a point in
  /// the source system. None where points cannot be converted.
  boost::optional<Eigen::Matrix3d> GetRotation(const Eigen::Vector3d& point) const;

 private:
  SRSTransformation(const SpatialReference* source, const SpatialReference* target);
  bool Initialize();

  bool KeepsPoints() const { return identity_ || hasUnknown_; }
  bool Convert(Eigen::Vector3d* points, std::size_t count) const;
  bool TransformAllOrNone(Eigen::Vector3d* points, std::size_t count) const;
  Eigen::Vector3d Derivative(const Eigen::Vector3d& point, int axis) const;
  boost::optional<double> Scale(const Eigen::Vector3d& point, int axis) const;

  RefPtr<const SpatialReference> source_;
  RefPtr<const SpatialReference> target_;
  bool identity_ = false;
  bool hasUnknown_ = false;

  // A point takes those of these three steps that are set. ENU frames meet the rest in ECEF.
  boost::optional<Pose> preStep_;
  const OgrOperation* ogrTransformation_ = nullptr;
  boost::optional<Pose> postStep_;
};

/// The transformation between the systems that two definitions name. Null when either is not
/// understood, or no conversion between them is known.
RefPtr<SRSTransformation> makeTransformation(const std::string& sourceDefinition,
                                             const std::string& targetDefinition);

/// The box around the eight transformed corners of `box`. Corners that cannot be converted are left
/// out, so the result is invalid when all fail, or when `box` is. A null transformation keeps the
/// corners as they are. Into a geographic system the box takes the short way round, as
/// `extendGeographic` grows it, and so may pass 180 degrees of longitude; a box that holds a pole
/// reaches that pole, at every longitude.
quiltmereSDK::BoundingBox3D transformBox(const quiltmereSDK::BoundingBox3D& box,
                                         const SRSTransformation* transformation);

}  // namespace quiltmere::core
