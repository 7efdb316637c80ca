#pragma once

#include "master/photo/PhotoGroup.h"
#include "master/project/AeroTriangulation.h"

namespace quiltmere::master {

/// What a calibration of a block makes of one of its photo groups.
enum class GroupInCalibration {
  /// Left out, photos and all.
  Skipped,
  /// Its camera and its photos are there.
  Taken,
  /// A camera that cannot be calibrated: the calibration fails.
  Refused,
};

inline GroupInCalibration groupInCalibration(const PhotoGroup& group, FocalLengthRule focalLength) {
  if (!group.GetImageSize()) return GroupInCalibration::Skipped;
  if (focalLength == FocalLengthRule::Required && !group.GetFocalLength()) {
    return GroupInCalibration::Skipped;
  }
  return group.GetCameraType() == CameraType::Perspective ? GroupInCalibration::Taken
                                                          : GroupInCalibration::Refused;
}

}  // namespace quiltmere::master
