#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <Eigen/Core>
#include <boost/optional/optional.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include "foundation/platform/Path.h"

namespace quiltmere {

/// The EXIF and XMP values of a file, by Exiv2's keys: "Exif.Image.Make", "Xmp.Camera.Yaw". A value
/// that is missing or unusable is absent, and so is an EXIF entry of a type or count that its tag
/// does not allow. A JPEG without an XMP segment of its own gives the packet that its EXIF data
/// holds, where some cameras keep their only XMP: that of the main directory, or else that of the
/// Exif directory. From a packet that Exiv2 refuses, such as one that gives a property twice, the
/// simple properties are still read, each with its first value, and a WARNING line says so.
class MetadataValues {
 public:
  /// Replaces the values; there are none after a failure.
  bool Read(const Path& file);
  bool HasExif() const { return !exif_.empty(); }
  /// Width and height of the picture as stored, before any orientation; none when the file does
  /// not tell.
  const boost::optional<Eigen::Vector2i>& PictureSize() const { return pictureSize_; }

  /// The text up to its first NUL.
  boost::optional<std::string> Text(std::string_view key) const;
  /// The first component.
  boost::optional<double> Number(std::string_view key) const;
  /// The first component without its fraction.
  boost::optional<int> Integer(std::string_view key) const;
  /// All components, less those whose denominator is 0.
  std::vector<double> Numbers(std::string_view key) const;

 private:
  const Exiv2::Metadatum* Find(std::string_view key) const;

  Exiv2::ExifData exif_;
  Exiv2::XmpData xmp_;
  /// The texts of the simple properties of a packet that Exiv2 refused, by key.
  std::map<std::string, std::string, std::less<>> xmpTexts_;
  boost::optional<Eigen::Vector2i> pictureSize_;
};

}  // namespace quiltmere
