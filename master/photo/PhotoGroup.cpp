/*
 * Creates and copies photo groups, adds photos to them, and decides whether a photo belongs to
 * one. InitFromPhoto stores the camera, size and folder that MatchesPhoto later compares, so a
 * group without a size matches no photo. AddPhoto points the photo back at its group first; only
 * then is the owner, if there is one, involved.
 */
#include "master/photo/PhotoGroup.h"

#include <algorithm>

#include "core/geodesy/SpatialReference.h"
#include "foundation/platform/FileSystem.h"
#include "master/photo/PhotoGroups.h"

namespace quiltmere::master {
namespace {

Path folderOf(const Photo& photo) { return toPath(photo.GetPhotoFile()).parent_path(); }

}  // namespace

PhotoGroup* PhotoGroup::Create(PhotoGroups* owner, CameraType cameraType) {
  auto* group = new PhotoGroup;
  group->owner_ = owner;
  group->cameraType_ = cameraType;
  return group;
}

PhotoGroup* PhotoGroup::Clone() const {
  RefPtr<PhotoGroup> clone = new PhotoGroup(*this);
  clone->owner_ = nullptr;
  clone->alias_.clear();
  // The copied list still refers to the source's photos. Each entry is replaced by its own clone
  // before the group is set, or the source's photos would come to point at the new group.
  for (RefPtr<Photo>& photo : clone->photos_) {
    photo = photo->Clone();
    photo->SetPhotoGroup(clone.get());
  }
  return clone.release();
}

bool PhotoGroup::AddPhoto(Photo* photo) {
  if (!photo) return false;
  photo->SetPhotoGroup(this);
  photos_.emplace_back(photo);
  if (!owner_) return true;
  if (photo->GetID() == Photo::kNoId) {
    photo->SetID(owner_->NewUniquePhotoId());
  } else {
    owner_->ResetNextGroupId();
  }
  owner_->MarkModified();
  return true;
}

void PhotoGroup::MoveOrientedPhotosFirst() {
  std::stable_partition(photos_.begin(), photos_.end(),
                        [](const RefPtr<Photo>& photo) { return photo->HasRotation(); });
}

bool PhotoGroup::MatchesPhoto(const Photo& photo) const {
  const Eigen::Vector2i size(photo.GetWidth(), photo.GetHeight());
  return size.minCoeff() > 0 && imageSize_ == size && exif_.IsSameCamera(photo.GetExif()) &&
         isSameFile(folderOf(photo), imageDirectory_);
}

std::string PhotoGroup::GetPoseSRSDefinition() const {
  if (photos_.empty()) return {};
  const auto srs = photos_.front()->GetPoseMetaSRS();
  return srs ? srs->definition : core::SpatialReference::UnknownSRWKT();
}

void PhotoGroup::InitFromPhoto(const Photo& photo) {
  exif_ = photo.GetExif();
  // A position belongs to one photo, while this record stands for the whole group.
  exif_.latitude = exif_.longitude = exif_.altitude = boost::none;
  imageSize_ = Eigen::Vector2i(photo.GetWidth(), photo.GetHeight());
  // Cast before halving, so that 4001 x 3000 pixels give (2000.5, 1500).
  if (!principalPoint_) principalPoint_ = Eigen::Vector2d(imageSize_->cast<double>() / 2);
  imageDirectory_ = folderOf(photo);
}

}  // namespace quiltmere::master
