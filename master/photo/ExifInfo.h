#pragma once

#include <string>

#include <Eigen/Core>
#include <boost/optional.hpp>

#include "foundation/text/TreeValues.h"

namespace quiltmere {
class ExifReader;
}  // namespace quiltmere

namespace quiltmere::master {

/// What the EXIF and XMP data of a photo say about its camera and pose.
struct ExifInfo {
  /// Everything is absent when the file holds no readable EXIF data.
  static ExifInfo FromFile(const Path& image);
  /// From the metadata of `image`, which `reader` has opened.
  static ExifInfo FromReader(const ExifReader& reader, const Path& image);

  /// Whether both records describe one camera at one focal length. Blanks around the maker and the
  /// model do not count, since documents drop them.
  bool IsSameCamera(const ExifInfo& other) const;

  boost::optional<std::string> cameraMaker;
  boost::optional<std::string> cameraModel;
  /// Width and height of the upright picture, as the camera recorded them.
  boost::optional<Eigen::Vector2i> imageSize;
  /// Of one pixel on the sensor, in millimetres.
  boost::optional<Eigen::Vector2d> pixelSize;
  /// In millimetres.
  boost::optional<double> focalLength;
  boost::optional<double> focalLength35mm;
  /// In degrees north and east, and metres.
  boost::optional<double> latitude;
  boost::optional<double> longitude;
  boost::optional<double> altitude;
  /// In degrees.
  boost::optional<Eigen::Vector3d> yawPitchRoll;
  /// The maker's lens calibration: the focal length and the principal point (x, y) in pixels, K1,
  /// K2, K3, P1, P2, aspect and skew. Documents do not store it.
  boost::optional<Eigen::VectorXd> dewarpData;
};

void readExifInfo(const Tree& node, ExifInfo& exif);
void writeExifInfo(Tree& node, const ExifInfo& exif);

}  // namespace quiltmere::master
