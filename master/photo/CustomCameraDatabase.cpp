/*
 * Reads the cameras that a user described and turns them into the `CameraModel` form that queries
 * are scored against. `Load` settles the path and runs once, `LoadFile` replaces the entries, and
 * the read functions fill them from the tree. There is no lock here; `CameraDatabase` calls `Load`
 * with its own mutex held.
 */
#include "master/photo/CustomCameraDatabase.h"

#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/TreeFile.h"

namespace quiltmere::master {

// The EXIF focal lengths stay absent, as the user's description has none. A query that has both
// therefore scores 28 at most against such an entry.
CameraModel CameraParamInfo::ToCameraModel() const {
  CameraModel camera;
  camera.dbType = CameraModel::DBType::Custom;
  camera.cameraType =
      cameraModelType == L"Perspective" ? CameraType::Perspective : CameraType::Fisheye;
  // `CameraMatchQuery::Score` compares names exactly and expects upper case, so the user's
  // spelling is changed here.
  camera.maker = toUpperAscii(toUTF8(maker));
  camera.model = toUpperAscii(toUTF8(model));
  camera.dimensions = imageSize;
  camera.sensorSize = sensorSize;
  camera.focalLength = focalLength;
  camera.focalLength35mm = focalLength35mm;
  camera.principalPoint = principalPoint;
  camera.distortion = distortion;
  camera.aspectRatio = aspectRatio;
  camera.skew = skew;
  return camera;
}

bool readCameraParamInfo(const Tree& node, CameraParamInfo& camera) {
  readPtreeValue(node, "Guid", camera.guid);
  readPtreeValue(node, "Name", camera.name);
  // In this file the key "camera" holds the maker and "cameraModel" the model.
  readPtreeValue(node, "camera", camera.maker);
  readPtreeValue(node, "cameraModel", camera.model);
  readPtreeValue(node, "focalLen35MM", camera.focalLength35mm);
  readPtreeValue(node, "cameraModelType", camera.cameraModelType);
  readPtreeValue(node, "focalLength", camera.focalLength);
  readPtreeValue(node, "sensorSize", camera.sensorSize);
  kDistortionKeys.ReadChild(node, "Distortion", camera.distortion);
  // Needs both keys: a width without a height leaves `imageSize` as it was, whereas
  // `readCameraModel` would fill in a 0.
  kImageSizeKeys.Read(node, camera.imageSize);
  kPrincipalPointKeys.Read(node, camera.principalPoint);
  readPtreeValue(node, "aspectRatio", camera.aspectRatio);
  readPtreeValue(node, "skew", camera.skew);
  return true;
}

void CustomCameraDatabase::Load() {
  if (loaded_) return;
  LoadFile(getUserAppFolder() / "Master" / "cameras" / "CustomCameraDB.bin");
  // Set even when nothing was read, so when `CameraDatabase` tries its system file again, this
  // file is not read a second time.
  loaded_ = true;
}

void CustomCameraDatabase::LoadFile(const Path& file) {
  if (!pathExists(file)) return;
  // Cleared before the file is read, so entries of an earlier file cannot mix with the new ones.
  entries_.clear();
  Tree document;
  if (!loadPropertyTree(file, document, Storage::Enciphered)) return;
  if (const Tree* root = findChild(document, "CameraDatabase")) {
    readCustomCameraDatabase(*root, *this);
  }
}

bool readCustomCameraDatabase(const Tree& node, CustomCameraDatabase& database) {
  for (const auto& [name, child] : node) {
    if (name == "CameraParamInfo") readCameraParamInfo(child, database.entries_.emplace_back());
  }
  return true;
}

}  // namespace quiltmere::master
