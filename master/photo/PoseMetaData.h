#pragma once

#include <cstdint>

#include <Eigen/Core>
#include <boost/optional.hpp>

#include "foundation/text/TreeValues.h"
#include "master/photo/ImageOrientation.h"

namespace quiltmere::master {

/// The pose of a photo as it was known before adjustment. Rotations lead from the axes of `srsId`
/// at `center` to the camera.
struct PoseMetaData {
  /// The bit of `angleType` that says that angles are degrees, not radians.
  static constexpr std::uint8_t kDegrees = 1;

  /// From the first that is set of `rotation`, `ypr`, `opk` and `attitude`.
  boost::optional<Eigen::Matrix3d> GetRotation() const;

  /// The rotation from the earth-centred frame to the camera, turned by `orientationMatrix`, from
  /// the first that is usable of `rotation`, `opk` and `ypr`. None without one of them, without a
  /// centre, or when the system cannot be converted. Without `srsId` it is `rotation` as it stands.
  boost::optional<Eigen::Matrix3d> GetRotationECEF(ImageOrientation cameraAxes) const;

  std::uint8_t angleType = kDegrees;
  /// The key of a registered reference system.
  boost::optional<std::uint64_t> srsId;
  boost::optional<Eigen::Matrix3d> rotation;
  /// As `rotationFromYawPitchRoll` takes them. Documents do not store it.
  boost::optional<Eigen::Vector3d> attitude;
  /// As `rotationFromHeadingPitchRoll` takes them: a pitch of -90 degrees looks straight down.
  boost::optional<Eigen::Vector3d> ypr;
  /// As `rotationFromOmegaPhiKappa` takes them.
  boost::optional<Eigen::Vector3d> opk;
  /// In a geographic system: longitude, latitude and altitude.
  boost::optional<Eigen::Vector3d> center;
};

void readPoseMetaData(const Tree& node, PoseMetaData& meta);
void writePoseMetaData(Tree& node, const PoseMetaData& meta);

/// The earlier form of the record, whose rotation starts from the earth-centred axes. It is still
/// written for programs that know no other. Reading gives none without a centre.
boost::optional<PoseMetaData> readLegacyPoseMeta(const Tree& node);
void writeLegacyPoseMeta(Tree& node, const PoseMetaData& meta);

}  // namespace quiltmere::master
