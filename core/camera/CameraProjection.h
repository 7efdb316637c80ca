#pragma once

#include <Eigen/Core>

#include "core/geodesy/Pose.h"

namespace quiltmere::core {

/// A projective camera P = [M | p4], together with what follows from it.
///
/// The third row of M has unit length, so the third component of M X + p4 is the depth of X along
/// the viewing axis, in world units. A singular M gives non-finite members and no error.
struct CameraProjection {
  /// P = [I | 0], not decomposed: R is zero.
  CameraProjection() = default;
  /// P = [left | 0].
  explicit CameraProjection(const Eigen::Matrix3d& left);
  CameraProjection(const Eigen::Matrix3d& left, const Eigen::Vector3d& lastColumn);
  /// P = [R | -R C].
  explicit CameraProjection(const Pose& cameraFromWorld);
  /// P = K [R | -R C].
  CameraProjection(const Eigen::Matrix3d& calibration, const Pose& cameraFromWorld);

  /// Scales M and p4 as above, and derives K, R and `decomposedCenter` from them.
  void Decompose();

  /// Derives `Minv` and `cameraCenter` from M and p4.
  void UpdateInverse();

  /// The pixel and the depth of a world point. At depth 0 the pixel is not finite.
  Eigen::Vector2d Project(const Eigen::Vector3d& point, double& depth) const {
    const Eigen::Vector3d homogeneous = M * point + p4;
    depth = homogeneous.z();
    return homogeneous.head<2>() / depth;
  }

  /// The world point at this depth behind a pixel.
  Eigen::Vector3d BackProject(const Eigen::Vector2d& pixel, double depth) const {
    return Minv * Eigen::Vector3d(depth * pixel.x(), depth * pixel.y(), depth) + cameraCenter;
  }

  /// M = K R, with K upper triangular and R a rotation from world to camera. The diagonal of K is
  /// positive, except that a mirrored camera has a negative K(1, 1).
  Eigen::Matrix3d K = Eigen::Matrix3d::Identity();
  Eigen::Matrix3d R = Eigen::Matrix3d::Zero();
  /// The camera centre by way of K and R: not finite when they are not.
  Eigen::Vector3d decomposedCenter = Eigen::Vector3d::Zero();
  Eigen::Matrix3d M = Eigen::Matrix3d::Identity();
  Eigen::Vector3d p4 = Eigen::Vector3d::Zero();
  Eigen::Matrix3d Minv = Eigen::Matrix3d::Identity();
  Eigen::Vector3d cameraCenter = Eigen::Vector3d::Zero();
};

/// The projection that applies `right` first, then `left`.
CameraProjection operator*(const CameraProjection& left, const CameraProjection& right);

}  // namespace quiltmere::core
