/*
 * Reads a camera entry from a property tree and scores how well an entry fits a query. Reading
 * does not fail on missing values, and scoring compares exactly, so differences in case or in the
 * last digit of a focal length count as disagreement.
 */
#include "master/photo/CameraModel.h"

namespace quiltmere::master {
namespace {

constexpr CoefficientKeys<Eigen::Vector2i> kDimensionKeys{{"Width", "Height"}};
constexpr CoefficientKeys<Eigen::Vector2d> kPointKeys{{"X", "Y"}};

bool hasText(const Tree& node, std::string_view key, std::string_view expected) {
  std::string text;
  return readTreeValue(node, key, text) && text == expected;
}

}  // namespace

bool readCameraModel(const Tree& node, CameraModel& camera) {
  readPtreeValue(node, "Name", camera.name);
  readPtreeValue(node, "Maker", camera.maker);
  readPtreeValue(node, "Model", camera.model);
  readPtreeValue(node, "ExifFocalLength", camera.exifFocalLength);
  readPtreeValue(node, "ExifFocalLength35mm", camera.exifFocalLength35mm);
  readPtreeValue(node, "SensorSize", camera.sensorSize);
  readPtreeValue(node, "FocalLength", camera.focalLength);
  readPtreeValue(node, "FocalLength35mm", camera.focalLength35mm);
  readPtreeValue(node, "AspectRatio", camera.aspectRatio);
  readPtreeValue(node, "Skew", camera.skew);
  camera.cameraType =
      hasText(node, "CameraType", "Fisheye") ? CameraType::Fisheye : CameraType::Perspective;
  // An entry without this key becomes a system one, although a new `CameraModel` starts as
  // `Custom`.
  camera.dbType =
      hasText(node, "DBType", "Custom") ? CameraModel::DBType::Custom : CameraModel::DBType::System;
  // A child that lacks a coefficient still gives a value: `Dimensions` with a `Width` of 6000
  // alone is read as (6000, 0).
  camera.dimensions = kDimensionKeys.ReadChildWithDefaults(node, "Dimensions");
  camera.principalPoint = kPointKeys.ReadChildWithDefaults(node, "PrincipalPoint");
  camera.distortion = kDistortionKeys.ReadChildWithDefaults(node, "Distortion");
  camera.fisheyeFocal = kFisheyeFocalKeys.ReadChildWithDefaults(node, "FisheyeFocal");
  camera.fisheyeDistortion = readFisheyeDistortion(node, "FisheyeDistortion");
  return true;
}

int CameraMatchQuery::Score(const CameraModel& camera) const {
  int score = 0;
  for (const bool agrees :
       {maker == camera.maker, model == camera.model, dimensions == camera.dimensions,
        exifFocalLength35mm == camera.exifFocalLength35mm,
        exifFocalLength == camera.exifFocalLength}) {
    // Doubling moves the earlier answers up one bit. If maker, model and size agree and the focal
    // lengths do not, the score runs 1, 3, 7, 14, 28. Maker alone gives 16 and outweighs the other
    // four together, which give 15, so the order of the list is the ranking.
    score = 2 * score + (agrees ? 1 : 0);
  }
  return score;
}

}  // namespace quiltmere::master
