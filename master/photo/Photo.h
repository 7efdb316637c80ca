#pragma once

#include <string>

#include "General/Common/Referenced.h"
#include "master/OwnerPtr.h"
#include "master/photo/ExifInfo.h"
#include "master/photo/Pose.h"
#include "master/photo/PoseMetaData.h"

namespace quiltmere::master {

class PhotoGroup;

/// One image of a photo group, with what is known of its pose before and after adjustment.
class Photo : public Referenced {
 public:
  /// The ID of a photo that no project has numbered yet.
  static constexpr int kNoId = -1;

  enum class Metadata { Read, Skip };

  struct PoseSRS {
    std::string definition;
    std::wstring name;
  };

  /// `Metadata::Read` takes the size, the EXIF record and, from a whole GPS position, the pose
  /// metadata out of the file; the result is then null when that is no readable image.
  static Photo* Create(const std::wstring& file, int id, Metadata metadata);
  /// A copy that belongs to no group.
  Photo* Clone() const;

  int GetID() const { return id_; }
  void SetID(int id) { id_ = id; }

  const std::wstring& GetPhotoFile() const { return imageFile_; }
  const std::wstring& GetPhotoName() const { return imageName_; }
  /// The name becomes that of the file.
  void SetPhotoFile(const std::wstring& file);

  /// Of the upright picture, in pixels.
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  void SetImageSize(int width, int height);

  const ExifInfo& GetExif() const { return exif_; }
  void SetExif(const ExifInfo& exif) { exif_ = exif; }

  const Pose& GetPose() const { return pose_; }
  void SetPose(const Pose& pose) { pose_ = pose; }
  /// Whether the pose has a rotation that is not all zeros.
  bool HasRotation() const;

  const boost::optional<PoseMetaData>& GetPoseMeta() const { return poseMeta_; }
  void SetPoseMeta(const boost::optional<PoseMetaData>& meta) { poseMeta_ = meta; }
  /// The system of the pose metadata; none unless it has one that is registered.
  boost::optional<PoseSRS> GetPoseMetaSRS() const;
  /// `PoseMetaData::GetRotationECEF` for the camera axes of the photo's group.
  boost::optional<Eigen::Matrix3d> GetPriorRotationECEF() const;

  /// How far away the scene is, in the block's units; 0 when unknown.
  double GetNearDepth() const { return nearDepth_; }
  double GetMedianDepth() const { return medianDepth_; }
  double GetFarDepth() const { return farDepth_; }
  void SetDepths(double nearDepth, double medianDepth, double farDepth);
  /// The ground size of a pixel at the median depth. None without that depth, a rotation, or a
  /// group with a focal length.
  boost::optional<double> GetResolution() const;

  /// The connected part of the block that the photo belongs to.
  int GetComponent() const { return component_; }
  void SetComponent(int component) { component_ = component; }

  /// Null until a group takes the photo, and once that group is gone.
  PhotoGroup* GetPhotoGroup() const { return group_.get(); }
  void SetPhotoGroup(PhotoGroup* group);

 private:
  friend void readPhoto(const Tree& node, Photo& photo);
  friend void writePhoto(Tree& node, const Photo& photo);

  Photo() = default;

  bool ReadImageMetadata();
  void SetPoseMetaFromGPS();

  int id_ = kNoId;
  std::wstring imageFile_;
  std::wstring imageName_;
  int width_ = 0;
  int height_ = 0;
  ExifInfo exif_;
  Pose pose_;
  boost::optional<PoseMetaData> poseMeta_;
  double nearDepth_ = 0;
  double medianDepth_ = 0;
  double farDepth_ = 0;
  int component_ = 0;
  OwnerPtr<PhotoGroup> group_;
};

void readPhoto(const Tree& node, Photo& photo);
void writePhoto(Tree& node, const Photo& photo);

}  // namespace quiltmere::master
