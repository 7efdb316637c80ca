/*
 * Reads a photo group from a document node and writes it back. Reading fills the fields first and
 * then appends the photos without PhotoGroup::AddPhoto, so no new ID is drawn from an owner and
 * none is marked modified. Writing has a single path: emitPhotoGroup sends the fields and then one
 * photo after another to a sink, and writePhotoGroup runs it with a sink that builds a tree. A
 * field's key has to be the same in both directions, or its value is lost on the next load.
 */
#include "foundation/text/Log.h"
#include "master/photo/PhotoGroup.h"

namespace quiltmere::master {

void readPhotoGroup(const Tree& node, PhotoGroup& group) {
  readPtreeValue(node, "ID", group.id_);
  readPtreeValue(node, "Name", group.name_);
  readPtreeValue(node, "Alias", group.alias_);
  readPtreeValue(node, "Description", group.description_);
  readPtreeValue(node, "GUID", group.guid_);
  if (const Tree* exif = findChild(node, "Exif")) readExifInfo(*exif, group.exif_);
  // Not trimmed, since a folder's name may end in a blank.
  if (const Tree* folder = findChild(node, "ImageDirectory"))
    group.imageDirectory_ = folder->data();
  // Without a value in the node, the type becomes the enumeration's zero value and not what the
  // group held before.
  if (!readPtreeValue(node, "CameraType", group.cameraType_)) group.cameraType_ = {};
  readPtreeValue(node, "SensorSize", group.sensorSize_);
  readPtreeValue(node, "FocalLength", group.focalLengthMM_);
  readPtreeValue(node, "FocalLength_Pixel", group.focalLengthPixel_);
  readPtreeValue(node, "FocalLength_35mm", group.focalLength35mm_);
  kImageSizeKeys.Read(node, group.imageSize_);
  // A size of 200000 x 1 passes, while 0 or 200001 on either side does not. The message prints the
  // size, so it is cleared only after logging.
  if (group.imageSize_ && !PhotoGroup::IsAcceptedImageSize(*group.imageSize_)) {
    // As if the size were unknown: the group then takes no part in a division.
    logError("photo group image size out of range:", group.imageSize_->x(), "x",
             group.imageSize_->y(), ",group:", group.name_);
    group.imageSize_ = boost::none;
  }
  kDistortionKeys.ReadChild(node, "Distortion", group.distortion_);
  kPrincipalPointKeys.Read(node, group.principalPoint_);
  kFisheyeFocalKeys.ReadChild(node, "FisheyeFocal", group.fisheyeFocal_);
  if (!readPtreeValue(node, "ImageOrientation", group.imageOrientation_)) {
    group.imageOrientation_ = {};
  }
  group.fisheyeDistortion_ = readFisheyeDistortion(node, "Fisheye_Distortion");
  readPtreeValue(node, "Aspect", group.aspect_);
  readPtreeValue(node, "Skew", group.skew_);

  for (const auto& [name, child] : node) {
    if (name != "Photo") continue;
    // Created without a path, an ID or metadata; readPhoto then fills it from its own node.
    Photo& photo =
        *group.photos_.emplace_back(Photo::Create({}, Photo::kNoId, Photo::Metadata::Skip));
    photo.SetPhotoGroup(&group);
    readPhoto(child, photo);
  }
}

void appendPhotosRead(PhotoGroup& group, std::vector<RefPtr<Photo>> photos) {
  for (RefPtr<Photo>& photo : photos) {
    // Set before the move, after which the local reference may no longer hold the photo.
    photo->SetPhotoGroup(&group);
    group.photos_.push_back(std::move(photo));
  }
}

void emitPhotoGroup(XmlSink& sink, const PhotoGroup& group) {
  Tree node;
  writePtreeValue(node, "ID", group.id_);
  writePtreeValue(node, "Name", group.name_);
  writePtreeValue(node, "Alias", group.alias_);
  writePtreeValue(node, "Description", group.description_);
  writeExifInfo(addChild(node, "Exif"), group.exif_);
  writePtreeValue(node, "ImageDirectory", group.imageDirectory_);
  writePtreeValue(node, "CameraType", group.cameraType_);
  writePtreeValue(node, "SensorSize", group.sensorSize_);
  writePtreeValue(node, "FocalLength", group.focalLengthMM_);
  writePtreeValue(node, "FocalLength_Pixel", group.focalLengthPixel_);
  writePtreeValue(node, "FocalLength_35mm", group.focalLength35mm_);
  kImageSizeKeys.Write(node, group.imageSize_);
  kDistortionKeys.WriteChild(node, "Distortion", group.distortion_);
  kPrincipalPointKeys.Write(node, group.principalPoint_);
  kFisheyeFocalKeys.WriteChild(node, "FisheyeFocal", group.fisheyeFocal_);
  writePtreeValue(node, "ImageOrientation", group.imageOrientation_);
  writeFisheyeDistortion(node, "Fisheye_Distortion", group.fisheyeDistortion_);
  writePtreeValue(node, "Aspect", group.aspect_);
  writePtreeValue(node, "Skew", group.skew_);
  // The fields go out before the first photo, and each photo then gets a small tree of its own, so
  // this function does not gather the photos in one tree.
  writeChildren(sink, node);
  for (const auto& photo : group.photos_) {
    writeRecord(sink, "Photo", [&](Tree& record) { writePhoto(record, *photo); });
  }
}

void writePhotoGroup(Tree& node, const PhotoGroup& group) {
  TreeBuilder builder(node);
  emitPhotoGroup(builder, group);
}

}  // namespace quiltmere::master
