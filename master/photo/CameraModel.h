#pragma once

#include <cstdint>
#include <string>

#include <quiltmereSDK/CameraType.h>

#include "master/photo/LensTerms.h"

namespace quiltmere::master {

using quiltmereSDK::CameraType;

/// One known camera. Lengths are millimetres; sizes and points in the image are pixels.
struct CameraModel {
  enum class DBType : std::int32_t { Custom = 0, System = 1 };

  DBType dbType = DBType::Custom;
  std::wstring name;
  CameraType cameraType = CameraType::Perspective;

  // The photos that the entry is meant for. In the database, maker and model are in upper case.
  boost::optional<std::string> maker;
  boost::optional<std::string> model;
  boost::optional<double> exifFocalLength;
  boost::optional<double> exifFocalLength35mm;
  boost::optional<Eigen::Vector2i> dimensions;

  boost::optional<double> sensorSize;
  boost::optional<double> focalLength;
  boost::optional<double> focalLength35mm;
  boost::optional<Eigen::Vector2d> principalPoint;
  boost::optional<Distortion> distortion;
  boost::optional<double> aspectRatio;
  boost::optional<double> skew;
  boost::optional<FisheyeDistortion> fisheyeDistortion;
  boost::optional<Eigen::Matrix2d> fisheyeFocal;
};

/// Reads an entry of the system database. Always true.
bool readCameraModel(const Tree& node, CameraModel& camera);

/// What is known of a camera that is looked up. Maker and model are in upper case.
struct CameraMatchQuery {
  /// From 0 to 31: one bit for each member that agrees with the entry's, the first member highest.
  /// Members that are both absent agree.
  int Score(const CameraModel& camera) const;

  boost::optional<std::string> maker;
  boost::optional<std::string> model;
  boost::optional<Eigen::Vector2i> dimensions;
  boost::optional<double> exifFocalLength35mm;
  boost::optional<double> exifFocalLength;
};

}  // namespace quiltmere::master
