#pragma once

#include <memory>
#include <string>

#include <Eigen/Core>
#include <boost/optional/optional.hpp>

#include "foundation/platform/Path.h"

namespace quiltmere {

class MetadataValues;

/// What a photo's EXIF and XMP data say about its camera and pose. A value that is missing or
/// malformed is absent, as are all values until a photo is open. Nothing is logged. Each thread may
/// use a reader of its own.
class ExifReader {
 public:
  ExifReader();
  ~ExifReader();

  /// True when the file can be read and holds EXIF data; XMP alone is not enough.
  bool Open(const Path& file);

  boost::optional<std::string> GetMake() const;
  boost::optional<std::string> GetModel() const;

  /// In millimetres; from a Canon or Nikon maker note when the standard tag is missing.
  boost::optional<double> GetFocalLength() const;
  boost::optional<double> GetFocalLengthIn35mmFilm() const;

  /// The size that the camera recorded, which an edited photo may no longer have: that of the Exif
  /// directory, or else that of the main directory unless the picture itself has another.
  boost::optional<int> GetImageWidth() const;
  boost::optional<int> GetImageHeight() const;

  /// From 1 to 8; upright (1) when missing or out of range.
  int GetOrientation() const;

  /// The size of a pixel on the sensor in millimetres, from the Exif directory or else from the
  /// main one.
  boost::optional<double> GetPixelSizeX() const;
  boost::optional<double> GetPixelSizeY() const;

  /// In degrees north and east, and metres above sea level; from the GPS tags, or else from the
  /// description that an UltraCam writes.
  boost::optional<double> GetLatitude() const;
  boost::optional<double> GetLongitude() const;
  boost::optional<double> GetAltitude() const;

  /// The camera's attitude in degrees. A pitch of -90 looks straight down: cameras known to count
  /// it otherwise are corrected.
  boost::optional<Eigen::Vector3d> GetYawPitchRoll() const;

  /// The lens calibration of a DJI photo, as ten values: the focal length and the principal point
  /// (x, y) in pixels of the picture, k1, k2, k3, p1, p2, the aspect ratio, and a skew of 0. The
  /// drone gives it for its sensor; for a picture scaled after capture it is scaled alike. It is
  /// absent when the picture is not the sensor's frame scaled whole, when the photo is not upright,
  /// and when the principal point would lie outside the picture.
  boost::optional<Eigen::VectorXd> GetDewarpData() const;

 private:
  std::unique_ptr<MetadataValues> values_;
};

}  // namespace quiltmere
