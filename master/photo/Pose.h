#pragma once

#include <cstdint>

#include <Eigen/Core>
#include <boost/optional.hpp>

#include "core/geodesy/Pose.h"

namespace quiltmere::master {

/// The adjusted pose of a photo, in its block's frame.
struct Pose {
  Pose() = default;
  Pose(std::uint64_t srs, const Eigen::Vector3d& center) : srs(srs), center(center) {}
  Pose(std::uint64_t srs, const core::Pose& pose)
      : srs(srs), rotation(pose.rotation), center(pose.origin) {}

  /// The key of a reference system. It is 0 again once the pose is read from a document.
  std::uint64_t srs = 0;
  /// From the world to the camera.
  boost::optional<Eigen::Matrix3d> rotation;
  boost::optional<Eigen::Vector3d> center;
};

}  // namespace quiltmere::master
