#pragma once

#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/Handle.h>

namespace quiltmere::core {
class SRSTransformation;
}

namespace quiltmereSDK {

class SpatialReference;

/// Converts coordinates from a source to a target system. Geographic points are longitude first, in
/// degrees. A handle from a failed Clone or Reverse can convert no point.
class QUILTMERE_API SRSTransformation : public HandleOf<quiltmere::core::SRSTransformation> {
 public:
  /// Null when either system is null or not valid, or no conversion between them is known.
  static SRSTransformation* Create(SpatialReference* source, SpatialReference* target);
  /// The same transformation made anew.
  SRSTransformation* Clone() const;
  /// The transformation from the target to the source.
  SRSTransformation* Reverse() const;

  /// The point in the target system. One that cannot be converted comes back with a NaN or an
  /// infinite coordinate: test the result with `allFinite()`.
  Eigen::Vector3d Transform(const Eigen::Vector3d& point);
  /// Converts in place, faster than point by point. False, with nothing changed, when a coordinate
  /// is NaN or the conversion breaks down; single points that fail are marked as above.
  bool Transform(
      std::vector<Eigen::Vector3d, Eigen::aligned_allocator<Eigen::Vector3d>>& points) const;
  /// The same for a vector with the standard allocator.
  bool Transform(std::vector<Eigen::Vector3d>& points) const;

  /// The rotation that takes source directions to target directions, at a point in the source
  /// system. None where points cannot be converted.
  boost::optional<Eigen::Matrix3d> GetRotation(const Eigen::Vector3d& point);
  /// Target units for each source unit along the source's X axis, at a point in the source system.
  /// None where points cannot be converted.
  boost::optional<double> GetXScale(const Eigen::Vector3d& point);
  /// The same along the Y axis.
  boost::optional<double> GetYScale(const Eigen::Vector3d& point);
  /// The same along the Z axis.
  boost::optional<double> GetZScale(const Eigen::Vector3d& point);

  /// Whether both systems have the same definition. Points then pass unchanged.
  bool IsIdentity() const;
  /// Whether either system is unknown. Points then pass unchanged.
  bool HasUnKnown() const;

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~SRSTransformation() override = default;
};

}  // namespace quiltmereSDK
