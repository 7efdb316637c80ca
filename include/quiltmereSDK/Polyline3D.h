#pragma once

#include <vector>

#include <Eigen/Core>
#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/Export.h>

namespace quiltmereSDK {

/// A path through space. Moving a polyline copies it: the source keeps its points.
class QUILTMERE_API Polyline3D {
 public:
  /// A polyline without points.
  Polyline3D() = default;
  /// Copies the points.
  Polyline3D(const Polyline3D&) = default;
  /// Copies the points.
  Polyline3D& operator=(const Polyline3D&) = default;

  /// Adds a point at the end; it may be one of this polyline's own.
  void AppendPoint(const Eigen::Vector3d& point);

  /// Whether there are at least three points.
  bool IsValid() const;

  /// Adds `delta` to every point.
  void Offset(const Eigen::Vector3d& delta);

  /// Removes all points.
  void Reset();

  /// The box around the points, NaN coordinates aside; the empty box when there are none.
  BoundingBoxImpl<Eigen::Vector3d> GetBoundingBox() const;

  /// The points, in order.
  std::vector<Eigen::Vector3d, Eigen::aligned_allocator<Eigen::Vector3d>> points;
};

}  // namespace quiltmereSDK
