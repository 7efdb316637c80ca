/*
 * Turns the metadata of one photo into a record of optional values, compares such records, and
 * moves them to and from a document tree. Values are filtered on the way in: zero focal lengths
 * and implausible GPS positions become absent, and sizes are turned to the upright picture.
 * Reading and writing share one field list, so both directions use the same keys.
 */
#include "master/photo/ExifInfo.h"

#include <cmath>

#include "foundation/image/ExifReader.h"
#include "foundation/image/Orientation.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "master/photo/Coefficients.h"

namespace quiltmere::master {
namespace {

constexpr CoefficientKeys<Eigen::Vector2d> kPixelSizeKeys{{"PixelWidth", "PixelHeight"}};
constexpr CoefficientKeys<Eigen::Vector3d> kAttitudeKeys{{"Yaw", "Pitch", "Roll"}};

/// Cameras write 0 for a lens that they do not know.
boost::optional<double> unlessZero(const boost::optional<double>& focalLength) {
  // An absent value passes through unchanged, since an empty optional does not equal 0.0.
  return focalLength == 0.0 ? boost::none : focalLength;
}

template <class T>
boost::optional<Eigen::Vector2<T>> uprightPair(const boost::optional<T>& x,
                                               const boost::optional<T>& y, int orientation) {
  // Half a pair is not kept: with a width but no height, the whole size is absent.
  if (!x || !y) return boost::none;
  // A 4000 by 3000 picture whose orientation swaps the axes comes out as 3000 by 4000.
  return swapsAxes(orientation) ? Eigen::Vector2<T>(*y, *x) : Eigen::Vector2<T>(*x, *y);
}

bool isSameText(const boost::optional<std::string>& a, const boost::optional<std::string>& b) {
  // Two absent texts are equal, but an absent one differs from an empty one.
  return a && b ? trimWhitespace(*a) == trimWhitespace(*b) : a == b;
}

// `Self` is const when writing and mutable when reading. A key renamed here no longer matches
// documents written before.
template <class Fields, class Self>
void listFields(Fields& fields, Self& exif) {
  fields("CameraMaker", exif.cameraMaker);
  fields("CameraModel", exif.cameraModel);
  fields.Spread(kImageSizeKeys, exif.imageSize);
  fields.Spread(kPixelSizeKeys, exif.pixelSize);
  fields("Latitude", exif.latitude);
  fields("Longitude", exif.longitude);
  fields("Altitude", exif.altitude);
  fields("FocalLength", exif.focalLength);
  fields("FocalLength35mm", exif.focalLength35mm);
  fields.Spread(kAttitudeKeys, exif.yawPitchRoll);
}

/// The largest latitude and longitude on the earth, in degrees.
constexpr double kMostLatitude = 90;
constexpr double kMostLongitude = 180;

/// Heights that no camera on or above the earth reports, in metres.
constexpr double kLowestAltitude = -1000;
constexpr double kHighestAltitude = 100000;

/// A camera that has no fix writes 0 for every coordinate, and a few write heights that are no
/// height at all: such a position, or its altitude alone, is no prior of the pose.
void readGpsPosition(const ExifReader& reader, const Path& image, ExifInfo& exif) {
  const auto latitude = reader.GetLatitude();
  const auto longitude = reader.GetLongitude();
  if (!latitude || !longitude) return;
  // Both must be 0, so a photo taken on the equator or on the prime meridian is kept.
  if (*latitude == 0 && *longitude == 0) {
    logWarning("the photo's GPS position is 0, 0, which a camera without a fix writes: ", image);
    return;
  }
  // The negated form also rejects NaN, for which every comparison is false.
  if (!(std::abs(*latitude) <= kMostLatitude && std::abs(*longitude) <= kMostLongitude)) {
    logWarning("the photo's GPS position of latitude ", *latitude, ", longitude ", *longitude,
               " is out of range, so it is left out: ", image);
    return;
  }
  exif.latitude = latitude;
  exif.longitude = longitude;
  exif.altitude = reader.GetAltitude();
  // Only the altitude is dropped here, and latitude and longitude stay. The limits themselves
  // pass, while NaN does not.
  if (exif.altitude && !(*exif.altitude >= kLowestAltitude && *exif.altitude <= kHighestAltitude)) {
    logWarning("the photo's GPS altitude of ", *exif.altitude, " m is left out: ", image);
    exif.altitude.reset();
  }
}

}  // namespace

ExifInfo ExifInfo::FromFile(const Path& image) {
  ExifReader reader;
  return reader.Open(image) ? FromReader(reader, image) : ExifInfo();
}

ExifInfo ExifInfo::FromReader(const ExifReader& reader, const Path& image) {
  ExifInfo exif;
  exif.cameraMaker = reader.GetMake();
  exif.cameraModel = reader.GetModel();
  const int orientation = reader.GetOrientation();
  exif.imageSize = uprightPair(reader.GetImageWidth(), reader.GetImageHeight(), orientation);
  exif.pixelSize = uprightPair(reader.GetPixelSizeX(), reader.GetPixelSizeY(), orientation);
  exif.focalLength = unlessZero(reader.GetFocalLength());
  exif.focalLength35mm = unlessZero(reader.GetFocalLengthIn35mmFilm());
  readGpsPosition(reader, image, exif);
  exif.yawPitchRoll = reader.GetYawPitchRoll();
  exif.dewarpData = reader.GetDewarpData();
  return exif;
}

bool ExifInfo::IsSameCamera(const ExifInfo& other) const {
  // Image size, position and attitude take no part. Focal lengths must be equal to the last bit,
  // so 8.8 and 8.80001 count as two cameras.
  return pixelSize == other.pixelSize && focalLength == other.focalLength &&
         focalLength35mm == other.focalLength35mm && isSameText(cameraMaker, other.cameraMaker) &&
         isSameText(cameraModel, other.cameraModel);
}

void readExifInfo(const Tree& node, ExifInfo& exif) {
  FieldReader fields(node);
  listFields(fields, exif);
}

void writeExifInfo(Tree& node, const ExifInfo& exif) {
  FieldWriter fields(node);
  listFields(fields, exif);
}

}  // namespace quiltmere::master
