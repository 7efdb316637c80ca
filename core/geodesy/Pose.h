#pragma once

#include <Eigen/Core>

namespace quiltmere::core {

/// A rigid change of frame. As a camera's pose it leads from the world to the camera, and its
/// origin is the camera's centre.
struct Pose {
  Pose() = default;
  Pose(const Eigen::Matrix3d& rotation, const Eigen::Vector3d& origin)
      : rotation(rotation), origin(origin) {}

  Eigen::Vector3d Apply(const Eigen::Vector3d& point) const { return rotation * (point - origin); }

  /// The pose that undoes this one.
  Pose Inverse() const { return {rotation.transpose(), -(rotation * origin)}; }

  /// Its rows are the new frame's axes, in the old frame.
  Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
  /// The new frame's origin, in the old frame.
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
};

}  // namespace quiltmere::core
