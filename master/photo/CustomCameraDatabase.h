#pragma once

#include <string>
#include <vector>

#include "foundation/Identity.h"
#include "master/photo/CameraModel.h"

namespace quiltmere::master {

/// A camera as the user described it, in the units of `CameraModel`.
struct CameraParamInfo {
  CameraModel ToCameraModel() const;

  std::wstring guid = utf8ToWide(makeUuid());
  std::wstring name;
  std::wstring maker;
  std::wstring model;
  boost::optional<double> focalLength35mm;
  /// Anything but "Perspective" is a fisheye.
  std::wstring cameraModelType;
  boost::optional<double> focalLength;
  boost::optional<double> sensorSize;
  boost::optional<Distortion> distortion;
  boost::optional<Eigen::Vector2i> imageSize;
  boost::optional<Eigen::Vector2d> principalPoint;
  boost::optional<double> aspectRatio;
  boost::optional<double> skew;
};

/// Always true.
bool readCameraParamInfo(const Tree& node, CameraParamInfo& camera);

/// The user's own cameras.
class CustomCameraDatabase {
 public:
  /// Reads the file in the per-user folder. Only the first call does so, whatever comes of it.
  void Load();
  /// Replaces the entries by those of an enciphered file. A missing file changes nothing; an
  /// unreadable one leaves no entries.
  void LoadFile(const Path& file);

  /// In the order of the file.
  const std::vector<CameraParamInfo>& GetEntries() const { return entries_; }

 private:
  friend bool readCustomCameraDatabase(const Tree& node, CustomCameraDatabase& database);

  bool loaded_ = false;
  std::vector<CameraParamInfo> entries_;
};

/// Appends the node's entries. Always true.
bool readCustomCameraDatabase(const Tree& node, CustomCameraDatabase& database);

}  // namespace quiltmere::master
