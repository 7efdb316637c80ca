#pragma once

#include <cstdint>
#include <string>

#include <Eigen/Core>
#include <boost/optional/optional.hpp>

#include "General/Common/RefPtr.h"
#include "core/camera/IntrinsicBase.h"
#include "core/geodesy/Pose.h"

namespace quiltmere::core {

/// One camera of a calibration. Its id is that of the photo group.
struct IntrinsicGroup {
  std::int32_t id = -1;
  std::wstring name;
  /// May be null.
  RefPtr<IntrinsicBase> intrinsic;
};

struct ViewPose {
  /// From the world to the camera; its origin is the camera centre.
  Pose pose;
  std::int32_t poseTag = -1;
  /// The rotation and the centre as known before the adjustment; zero when they were not.
  Eigen::Matrix3d extraMatrix = Eigen::Matrix3d::Zero();
  Eigen::Vector3d extraVector = Eigen::Vector3d::Zero();
};

/// One photo of a calibration. Its id is that of the photo.
struct View {
  /// Whether there is a pose, without NaN and with a rotation that is not all zeros.
  bool HasValidPose() const {
    return pose && !pose->pose.origin.hasNaN() && !pose->pose.rotation.hasNaN() &&
           pose->pose.rotation != Eigen::Matrix3d::Zero();
  }

  std::int32_t id = -1;
  std::int32_t groupId = -1;
  std::wstring imagePath;
  boost::optional<ViewPose> pose;
  /// The depths of the scene along the viewing axis; 0 until they are known.
  double nearDepth = 0;
  double medianDepth = 0;
  double farDepth = 0;
  /// Stored with the depths for the engines.
  double depthExtra = 1;
  /// Not stored in files.
  bool transientFlag = true;
};

}  // namespace quiltmere::core
