/*
 * Builds photos from image files or document nodes, and derives the pose prior, its reference
 * system and the ground resolution from their state. When metadata is wanted, the image header is
 * read first, then the EXIF data, and a complete GPS position becomes the pose metadata. Camera
 * axes and focal length belong to the group, so results that use them depend on the group that
 * holds the photo.
 */
#include "master/photo/Photo.h"

#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/image/ExifReader.h"
#include "foundation/image/ImageFile.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/TreeVectors.h"
#include "master/photo/PhotoGroup.h"

namespace quiltmere::master {
namespace {

constexpr const char* kGpsSystem = "EPSG:4326";

}  // namespace

Photo* Photo::Create(const std::wstring& file, int id, Metadata metadata) {
  RefPtr<Photo> photo = new Photo;
  photo->id_ = id;
  photo->SetPhotoFile(file);
  if (metadata == Metadata::Read && !photo->ReadImageMetadata()) return nullptr;
  return photo.release();
}

Photo* Photo::Clone() const {
  auto* clone = new Photo(*this);
  // The copy constructor takes the group along with the other fields, so it is cleared afterwards.
  clone->group_ = nullptr;
  return clone;
}

bool Photo::ReadImageMetadata() {
  const Path file = toPath(imageFile_);
  StoredImageHeader header;
  if (!isFile(file) || !readStoredImageHeader(file, &header)) return false;
  // The metadata is read once, for the orientation as for the record: it is most of the time that
  // adding a photo takes.
  ExifReader metadata;
  const bool hasExif = metadata.Open(file);
  // The swap needs both the header's flag and an orientation that exchanges the axes; 4000 by 3000
  // then becomes 3000 by 4000.
  if (header.turnedByOrientation && hasExif && swapsAxes(metadata.GetOrientation())) {
    std::swap(header.width, header.height);
  }
  SetImageSize(header.width, header.height);
  exif_ = hasExif ? ExifInfo::FromReader(metadata, file) : ExifInfo();
  // `FromReader` may have dropped the altitude alone, and then no pose metadata is made from the
  // position.
  if (exif_.latitude && exif_.longitude && exif_.altitude) SetPoseMetaFromGPS();
  return true;
}

// Latitude, longitude and altitude must all be present, since they are dereferenced unchecked. If
// the GPS system cannot be obtained, the metadata is still stored, without a key being set here.
void Photo::SetPoseMetaFromGPS() {
  PoseMetaData meta;
  if (const auto* gps = core::SpatialReferenceManager::Instance()->GetOrCreate(kGpsSystem, {})) {
    meta.srsId = gps->GetKey();
  }
  // Longitude goes into x and latitude into y, the reverse of the axis order that EPSG:4326 itself
  // defines.
  meta.center = Eigen::Vector3d(*exif_.longitude, *exif_.latitude, *exif_.altitude);
  meta.ypr = exif_.yawPitchRoll;
  poseMeta_ = meta;
}

void Photo::SetPhotoFile(const std::wstring& file) {
  imageFile_ = file;
  // Imported blocks bring paths with separators of either kind.
  const std::size_t separator = imageFile_.find_last_of(L"/\\");
  // Both "a/b.jpg" and "a\b.jpg" give "b.jpg"; a path without a separator is its own name.
  imageName_ = separator == std::wstring::npos ? imageFile_ : imageFile_.substr(separator + 1);
}

void Photo::SetImageSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void Photo::SetDepths(double nearDepth, double medianDepth, double farDepth) {
  nearDepth_ = nearDepth;
  medianDepth_ = medianDepth;
  farDepth_ = farDepth;
}

void Photo::SetPhotoGroup(PhotoGroup* group) { group_ = group; }

bool Photo::HasRotation() const {
  return pose_.rotation && *pose_.rotation != Eigen::Matrix3d::Zero();
}

boost::optional<Photo::PoseSRS> Photo::GetPoseMetaSRS() const {
  if (!poseMeta_ || !poseMeta_->srsId) return boost::none;
  // `Find` only looks the key up, so asking for the system does not register one.
  const auto* reference = core::SpatialReferenceManager::Instance()->Find(*poseMeta_->srsId);
  if (!reference) return boost::none;
  return PoseSRS{reference->GetWKT(), reference->GetName()};
}

boost::optional<Eigen::Matrix3d> Photo::GetPriorRotationECEF() const {
  if (!poseMeta_) return boost::none;
  // The group is optional here: a photo outside any group is taken to have X right and Y down.
  return poseMeta_->GetRotationECEF(group_ ? group_->GetImageOrientation()
                                           : ImageOrientation::XRightYDown);
}

boost::optional<double> Photo::GetResolution() const {
  // The order matters: the group is checked before it is asked, and its focal length is known to
  // be valid before the division below dereferences it.
  if (medianDepth_ == 0 || !HasRotation() || !group_ || !group_->HasValidFocalLength()) {
    return boost::none;
  }
  // With a median depth of 100 and a focal length of 4000, a pixel covers 100 / 4000 = 0.025.
  return medianDepth_ / *group_->GetFocalLength();
}

void readPhoto(const Tree& node, Photo& photo) {
  readPtreeValue(node, "ID", photo.id_);
  readPtreeValue(node, "ImageFile", photo.imageFile_);
  readPtreeValue(node, "ImageName", photo.imageName_);
  readPtreeValue(node, "ImageWidth", photo.width_);
  readPtreeValue(node, "ImageHeight", photo.height_);
  if (const Tree* exif = findChild(node, "Exif")) readExifInfo(*exif, photo.exif_);
  readPtreeValue(node, "NearDepth", photo.nearDepth_);
  readPtreeValue(node, "MedianDepth", photo.medianDepth_);
  readPtreeValue(node, "FarDepth", photo.farDepth_);
  photo.pose_.rotation = kRotationKeys.ReadChildWithDefaults(node, "Pose.Rotation");
  readPtreeValue(node, "Pose.Center", photo.pose_.center);
  readPtreeValue(node, "Component", photo.component_);

  // Cleared first, so that a photo read over an older state does not keep metadata that the node
  // lacks.
  photo.poseMeta_.reset();
  // `writePhoto` stores both forms when there is metadata. The legacy one is read only if
  // "PoseMetaData" is missing.
  if (const Tree* meta = findChild(node, "PoseMetaData")) {
    photo.poseMeta_.emplace();
    readPoseMetaData(*meta, *photo.poseMeta_);
  } else if (const Tree* legacy = findChild(node, "PoseMeta")) {
    photo.poseMeta_ = readLegacyPoseMeta(*legacy);
  }
}

void writePhoto(Tree& node, const Photo& photo) {
  writePtreeValue(node, "ID", photo.id_);
  writePtreeValue(node, "ImageFile", photo.imageFile_);
  writePtreeValue(node, "ImageName", photo.imageName_);
  writePtreeValue(node, "ImageWidth", photo.width_);
  writePtreeValue(node, "ImageHeight", photo.height_);
  writeExifInfo(addChild(node, "Exif"), photo.exif_);
  writePtreeValue(node, "NearDepth", photo.nearDepth_);
  writePtreeValue(node, "MedianDepth", photo.medianDepth_);
  writePtreeValue(node, "FarDepth", photo.farDepth_);
  writePtreeValue(node, "Pose.SRS", photo.pose_.srs);
  kRotationKeys.WriteChild(node, "Pose.Rotation", photo.pose_.rotation);
  writePtreeValue(node, "Pose.Center", photo.pose_.center);
  if (photo.poseMeta_) writePoseMetaData(addChild(node, "PoseMetaData"), *photo.poseMeta_);
  writePtreeValue(node, "Component", photo.component_);
  // The same metadata a second time, in the form that `readPhoto` takes as its fallback.
  if (photo.poseMeta_) writeLegacyPoseMeta(addChild(node, "PoseMeta"), *photo.poseMeta_);
}

}  // namespace quiltmere::master
