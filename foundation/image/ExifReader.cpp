#include "foundation/image/ExifReader.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "foundation/image/MetadataValues.h"
#include "foundation/image/Orientation.h"
#include "foundation/text/Text.h"

namespace quiltmere {
namespace {

constexpr double kMillimetresPerInch = 25.4;

/// Where one of the two horizontal coordinates is found.
struct GeographicAxis {
  std::string_view key;
  std::string_view referenceKey;
  std::string_view ultraCamLabel;
  char positiveLetter;
  const char* negativeReference;
};

constexpr GeographicAxis kLatitude{"Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef",
                                   "GPS_LATITUDE:", 'N', "S"};
constexpr GeographicAxis kLongitude{"Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef",
                                    "GPS_LONGITUDE:", 'E', "W"};

boost::optional<double> nikonFocalLength(const MetadataValues& values) {
  constexpr double kShortestMillimetres = 5;
  constexpr double kStepsPerDoubling = 24;
  for (const char* key : {"Exif.NikonLd3.FocalLength", "Exif.NikonLd2.FocalLength"}) {
    if (const auto steps = values.Number(key)) {
      return kShortestMillimetres * std::exp2(*steps / kStepsPerDoubling);
    }
  }
  return boost::none;
}

boost::optional<double> makerNoteFocalLength(const MetadataValues& values) {
  enum CanonUnit { kUnreadable = 0, kMillimetres = 1, kMils = 2, kOtherMils = 3, kUnknown = 4 };
  constexpr double kMilsPerInch = 1000;

  const std::vector<double> canon = values.Numbers("Exif.Canon.FocalLength");
  if (canon.size() == 4) {
    switch (truncateTo<int>(canon[0]).value_or(kUnreadable)) {
      case kMillimetres:
        return canon[2];
      case kMils:
      case kOtherMils:
        return canon[2] * kMillimetresPerInch / kMilsPerInch;
      case kUnknown:
        return boost::none;
      default:
        break;
    }
  }
  return nikonFocalLength(values);
}

/// The directories that may hold the focal-plane resolution, in the order read: cameras write it
/// in the Exif directory, and a few writers in the main one.
constexpr std::string_view kFocalPlaneDirectories[] = {"Exif.Photo.", "Exif.Image."};

double resolutionUnitInMillimetres(const MetadataValues& values, std::string_view directory) {
  enum Unit { kInch = 2, kCentimetre = 3, kMillimetre = 4, kMicrometre = 5 };
  const auto unit = values.Integer(concat(directory, "FocalPlaneResolutionUnit"));
  switch (unit.value_or(kInch)) {
    case kCentimetre:
      return 10;
    case kMillimetre:
      return 1;
    case kMicrometre:
      return 0.001;
    default:
      return kMillimetresPerInch;
  }
}

/// The unit is the one of the directory that holds the resolution.
boost::optional<double> pixelSize(const MetadataValues& values, std::string_view resolutionTag) {
  for (const std::string_view directory : kFocalPlaneDirectories) {
    const auto resolution = values.Number(concat(directory, resolutionTag));
    if (!resolution) continue;
    if (*resolution == 0) return boost::none;
    return resolutionUnitInMillimetres(values, directory) / *resolution;
  }
  return boost::none;
}

/// One side of the picture as recorded, the Exif directory's record first. A record that the
/// picture itself contradicts is stale: the picture was scaled or cropped after the camera wrote
/// it.
boost::optional<int> recordedSide(const MetadataValues& values, std::string_view exifKey,
                                  std::string_view mainKey, int axis) {
  auto side = values.Integer(exifKey);
  if (!side) side = values.Integer(mainKey);
  const auto& picture = values.PictureSize();
  if (side && picture && *side != (*picture)[axis]) return (*picture)[axis];
  return side;
}

/// The number after `label` in an UltraCam's description. With `positiveLetter`, a letter for the
/// hemisphere stands before the number and gives its sign.
boost::optional<double> ultraCamValue(const MetadataValues& values, std::string_view label,
                                      std::optional<char> positiveLetter = std::nullopt) {
  const auto description = values.Text("Exif.Image.ImageDescription");
  if (!description || !startsWith(*description, "UltraCam")) return boost::none;

  boost::optional<double> value;
  std::istringstream lines(*description);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    words.imbue(std::locale::classic());
    if (std::string word; !(words >> word) || word != label) continue;

    char letter = 0;
    // Without this check, the first digit of a bare number would pass for the letter.
    if (positiveLetter && !(words >> letter && std::isalpha(letter, words.getloc()))) continue;
    if (double number = 0; words >> number) {
      value = !positiveLetter || letter == *positiveLetter ? number : -number;
    }
  }
  return value;
}

boost::optional<double> coordinate(const MetadataValues& values, const GeographicAxis& axis) {
  constexpr double kMinutesPerDegree = 60;
  constexpr double kSecondsPerDegree = 3600;
  const std::vector<double> parts = values.Numbers(axis.key);
  if (parts.size() != 3) return ultraCamValue(values, axis.ultraCamLabel, axis.positiveLetter);

  const double degrees = parts[0] + parts[1] / kMinutesPerDegree + parts[2] / kSecondsPerDegree;
  return values.Text(axis.referenceKey).value_or("") == axis.negativeReference ? -degrees : degrees;
}

template <int Size>
boost::optional<Eigen::Matrix<double, Size, 1>> allOf(const MetadataValues& values,
                                                      const char* const (&keys)[Size]) {
  Eigen::Matrix<double, Size, 1> numbers;
  for (int index = 0; index < Size; ++index) {
    const auto number = values.Number(keys[index]);
    if (!number) return boost::none;
    numbers[index] = *number;
  }
  return numbers;
}

/// The pitch from the horizon, for a pitch of the Camera namespace as this camera writes it. The
/// namespace counts it from straight down, which mapping cameras of every make follow; one old
/// model writes it from the horizon with the opposite sign, and another writes no usable attitude.
boost::optional<double> correctPitch(const MetadataValues& values, double pitch) {
  constexpr double kNadir = -90;
  const std::string fullModel = values.Text("Exif.Image.Model").value_or("");
  const std::string_view model = trim(fullModel, " \t\n\v\f\r");
  if (model == "Bebop 2") return boost::none;
  if (model == "PHANTOM VISION FC200") return -pitch;
  return pitch + kNadir;
}

/// The nominal centre of the sensor, for which a drone gives its calibrated centre as an offset.
boost::optional<Eigen::Vector2d> opticalCentre(const MetadataValues& values) {
  if (auto centre = allOf(values, {"Xmp.drone-dji.CalibratedOpticalCenterX",
                                   "Xmp.drone-dji.CalibratedOpticalCenterY"})) {
    return centre;
  }
  const auto size = allOf(values, {"Xmp.exif.PixelXDimension", "Xmp.exif.PixelYDimension"});
  if (!size) return boost::none;
  return Eigen::Vector2d(*size / 2);
}

/// The factor by which the picture was scaled from the frame of the sensor, or none when the
/// picture is not the whole frame scaled alike in both directions.
boost::optional<double> scaleFromSensor(const Eigen::Vector2d& sensor,
                                        const Eigen::Vector2i& picture) {
  const Eigen::Vector2d pictureSize = picture.cast<double>();
  const Eigen::Vector2d scales = pictureSize.cwiseQuotient(sensor);
  // Scaling rounds each side to whole pixels.
  const double rounding = pictureSize.cwiseInverse().sum();
  if (!scales.allFinite() || (scales.array() <= 0).any() ||
      std::abs(scales.x() - scales.y()) > rounding) {
    return boost::none;
  }
  const double scale = pictureSize.sum() / sensor.sum();
  return std::abs(scale - 1) <= rounding ? 1.0 : scale;
}

bool liesIn(const Eigen::Vector2d& point, const Eigen::Vector2i& picture) {
  return (point.array() >= 0).all() && (point.array() <= picture.cast<double>().array()).all();
}

/// The numbers of "date;number,number,...", or none at all when one is malformed.
std::vector<double> parseDewarpNumbers(const std::string& text) {
  std::istringstream fields(text);
  std::string field;
  std::getline(fields, field, ';');

  std::vector<double> numbers;
  while (std::getline(fields, field, ',')) {
    const auto number = parseNumber<double>(field);
    if (!number) return {};
    numbers.push_back(*number);
  }
  return numbers;
}

}  // namespace

ExifReader::ExifReader() : values_(std::make_unique<MetadataValues>()) {}

ExifReader::~ExifReader() = default;

bool ExifReader::Open(const Path& file) { return values_->Read(file) && values_->HasExif(); }

boost::optional<std::string> ExifReader::GetMake() const {
  return values_->Text("Exif.Image.Make");
}

boost::optional<std::string> ExifReader::GetModel() const {
  return values_->Text("Exif.Image.Model");
}

boost::optional<double> ExifReader::GetFocalLength() const {
  const auto standard = values_->Number("Exif.Photo.FocalLength");
  return standard ? standard : makerNoteFocalLength(*values_);
}

boost::optional<double> ExifReader::GetFocalLengthIn35mmFilm() const {
  return values_->Number("Exif.Photo.FocalLengthIn35mmFilm");
}

boost::optional<int> ExifReader::GetImageWidth() const {
  return recordedSide(*values_, "Exif.Photo.PixelXDimension", "Exif.Image.ImageWidth", 0);
}

boost::optional<int> ExifReader::GetImageHeight() const {
  return recordedSide(*values_, "Exif.Photo.PixelYDimension", "Exif.Image.ImageLength", 1);
}

int ExifReader::GetOrientation() const {
  const int orientation = values_->Integer("Exif.Image.Orientation").value_or(kUpright);
  return orientation > kUpright && orientation <= kLastOrientation ? orientation : kUpright;
}

boost::optional<double> ExifReader::GetPixelSizeX() const {
  return pixelSize(*values_, "FocalPlaneXResolution");
}

boost::optional<double> ExifReader::GetPixelSizeY() const {
  return pixelSize(*values_, "FocalPlaneYResolution");
}

boost::optional<double> ExifReader::GetLatitude() const { return coordinate(*values_, kLatitude); }

boost::optional<double> ExifReader::GetLongitude() const {
  return coordinate(*values_, kLongitude);
}

boost::optional<double> ExifReader::GetAltitude() const {
  constexpr double kBelowSeaLevel = 1;
  const auto altitude = values_->Number("Exif.GPSInfo.GPSAltitude");
  if (!altitude) return ultraCamValue(*values_, "GPS_ALTITUDE:");
  return values_->Number("Exif.GPSInfo.GPSAltitudeRef") == kBelowSeaLevel ? -*altitude : *altitude;
}

boost::optional<Eigen::Vector3d> ExifReader::GetYawPitchRoll() const {
  // Drones write their gimbal's angles from the horizon; thermal ones under a namespace of the
  // maker's own.
  if (auto gimbal =
          allOf(*values_, {"Xmp.drone-dji.GimbalYawDegree", "Xmp.drone-dji.GimbalPitchDegree",
                           "Xmp.drone-dji.GimbalRollDegree"})) {
    return gimbal;
  }
  if (auto gimbal = allOf(*values_, {"Xmp.DJI.GimbalYawDegree", "Xmp.DJI.GimbalPitchDegree",
                                     "Xmp.DJI.GimbalRollDegree"})) {
    return gimbal;
  }
  const auto camera = allOf(*values_, {"Xmp.Camera.Yaw", "Xmp.Camera.Pitch", "Xmp.Camera.Roll"});
  const auto pitch = camera ? correctPitch(*values_, (*camera)[1]) : boost::none;
  if (!pitch) return boost::none;
  return Eigen::Vector3d((*camera)[0], *pitch, (*camera)[2]);
}

boost::optional<Eigen::VectorXd> ExifReader::GetDewarpData() const {
  enum Field { kFx, kFy, kOffsetX, kOffsetY, kK1, kK2, kP1, kP2, kK3, kFieldCount };
  const auto lens = parseDewarpNumbers(values_->Text("Xmp.drone-dji.DewarpData").value_or(""));
  const auto centre = opticalCentre(*values_);
  const auto& picture = values_->PictureSize();
  // The calibration is one of the stored pixels, which a turned photo shows otherwise.
  if (lens.size() != kFieldCount || !centre || !picture || GetOrientation() != kUpright) {
    return boost::none;
  }
  const auto scale = scaleFromSensor(2 * *centre, *picture);
  if (!scale) return boost::none;

  // The distortion terms apply to coordinates divided by the focal length, which scaling keeps.
  const Eigen::Vector3d focalAndCentre =
      *scale * Eigen::Vector3d((lens[kFx] + lens[kFy]) / 2, centre->x() + lens[kOffsetX],
                               centre->y() + lens[kOffsetY]);
  const Eigen::VectorXd calibration{{focalAndCentre[0], focalAndCentre[1], focalAndCentre[2],
                                     lens[kK1], lens[kK2], lens[kK3], lens[kP1], lens[kP2],
                                     lens[kFx] / lens[kFy], 0.0}};
  if (!calibration.allFinite() || !liesIn(focalAndCentre.tail<2>(), *picture)) return boost::none;
  return calibration;
}

}  // namespace quiltmere
