#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/Handle.h>

namespace quiltmere::master {
class Photo;
}

namespace quiltmereSDK {

/// One image file, with what is known of its pose before and after adjustment.
class QUILTMERE_API Photo : public HandleOf<quiltmere::master::Photo> {
 public:
  /// The rotation from the block's frame to the camera, and the projection centre: a point `X` lies
  /// at `first * (X - second)` in the camera, whose Z axis looks at the scene. The frame of a
  /// geographic block is earth-centred, in metres.
  using PosePair = std::pair<boost::optional<Eigen::Matrix3d>, boost::optional<Eigen::Vector3d>>;

  /// The pose as an outside source, such as a GPS receiver, gave it. Rotations lead from the axes
  /// of `srs` at `center` to the camera.
  struct PoseOriginData {
    /// 1 when the angles are degrees, 0 when they are radians. Only its low eight bits are kept.
    std::int32_t angleType = 1;
    /// The definition of the system of `center`. One that is not understood is dropped.
    boost::optional<std::string> srs;
    /// The rotation as a matrix, which goes before all angles.
    boost::optional<Eigen::Matrix3d> rotation;
    /// Yaw, pitch and roll, used when nothing else gives a rotation. They are not saved.
    boost::optional<Eigen::Vector3d> auxiliary;
    /// Heading, pitch and roll; a pitch of -90 degrees looks straight down.
    boost::optional<Eigen::Vector3d> ypr;
    /// Omega, phi and kappa.
    boost::optional<Eigen::Vector3d> opk;
    /// The position; in a geographic system, longitude, latitude and altitude.
    boost::optional<Eigen::Vector3d> center;
  };

  /// A photo for PhotoGroup::AddPhoto, with the size, camera and GPS position that the file holds.
  /// Null when it is no readable image.
  static Photo* Create(const std::wstring& file);

  /// The ID by which measurements name the photo; -1 until a group takes it.
  int GetID() const;
  /// The path of the image file.
  const std::wstring& GetPhotoFile() const;
  /// The last component of that path.
  const std::wstring& GetPhotoName() const;
  /// Points the photo at another file, as after moving it. The file is not read.
  void SetPhotoFile(const std::wstring& file);
  /// The width in pixels.
  int GetWidth() const;
  /// The height in pixels.
  int GetHeight() const;

  /// The adjusted pose as it is now. The reference is valid while this handle lives, and follows a
  /// later change only at the next call.
  const PosePair& GetPose() const;
  /// Replaces both parts of the pose.
  void SetPose(const PosePair& pose);
  /// Whether the pose has both parts, no NaN, and a rotation that is not all zeros.
  bool IsValidPose() const;

  /// The pose before adjustment, if any is known.
  boost::optional<PoseOriginData> GetPoseMeta();
  /// Replaces or removes it.
  void SetPoseMeta(const boost::optional<PoseOriginData>& meta);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~Photo() override = default;

 private:
  mutable PosePair pose_;
};

}  // namespace quiltmereSDK
