#include <map>

#include <exiv2/image.hpp>
#include <exiv2/properties.hpp>
#include <gtest/gtest.h>

#include "foundation/image/ExifReader.h"
#include "foundation/image/ImageFile.h"
#include "foundation/image/RgbImage.h"
#include "foundation/text/Text.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using Tags = std::map<std::string, std::string>;

class Exif : public testing::Test {
 protected:
  /// Opens a photo that carries these tags and a make.
  const ExifReader& With(Tags tags, const RgbImage& picture = RgbImage(8, 8)) {
    EXPECT_TRUE(saveImage(file_, picture.bytes(), picture.width(), picture.height(), 3, 100));
    Exiv2::XmpProperties::registerNs("http://www.dji.com/drone-dji/1.0/", "drone-dji");
    Exiv2::XmpProperties::registerNs("http://example.com/camera/", "Camera");
    tags.emplace("Exif.Image.Make", "Maker");
    const auto photo = Exiv2::ImageFactory::open(file_.string());
    for (const auto& [key, value] : tags) {
      if (startsWith(key, "Xmp.")) {
        photo->xmpData()[key] = value;
      } else {
        photo->exifData()[key] = value;
      }
    }
    photo->writeMetadata();
    EXPECT_TRUE(reader_.Open(file_));
    return reader_;
  }

  test::TempFolder folder_;
  Path file_ = folder_ / "photo.jpg";
  ExifReader reader_;
};

TEST_F(Exif, ReadsNumbersWithTheirUnitsAndFallbacks) {
  const std::string resolution = "Exif.Image.FocalPlaneXResolution";
  const std::string latitude = "Exif.GPSInfo.GPSLatitude";
  const std::string altitude = "Exif.GPSInfo.GPSAltitude";
  const std::string description = "Exif.Image.ImageDescription";
  const std::string ultraCam =
      "UltraCam X\nGPS_LATITUDE: N48.2 [degree]\r\nGPS_LONGITUDE: W 016.5\nGPS_ALTITUDE: 1200.5";
  const auto canon = [](const char* value) {
    return Tags{{"Exif.Image.Make", "Canon"}, {"Exif.Canon.FocalLength", value}};
  };
  using R = ExifReader;
  const struct {
    boost::optional<double> (R::*getter)() const;
    Tags tags;
    std::optional<double> expected;
  } cases[] = {
      {&R::GetLatitude, {{latitude, "47/1 30/1 36/1"}, {latitude + "Ref", "S"}}, -47.51},
      {&R::GetLatitude, {{latitude, "47/1 30/1 3600000000/100000000"}}, 47.51},
      {&R::GetLatitude, {{latitude, "47/1 30/1 0/0"}, {description, ultraCam}}, 48.2},
      {&R::GetLongitude, {{description, ultraCam}}, -16.5},
      {&R::GetAltitude, {{description, ultraCam}}, 1200.5},
      {&R::GetAltitude, {{description, "Other\nGPS_ALTITUDE: 5"}}, {}},
      {&R::GetAltitude, {{description, "UltraCam\nGPS_ALTITUDE: high"}}, {}},
      {&R::GetLatitude, {{description, "UltraCam\nGPS_LATITUDE: 48.2"}}, {}},
      {&R::GetAltitude, {{altitude, "12345/100"}, {altitude + "Ref", "1"}}, -123.45},
      {&R::GetPixelSizeX, {{resolution, "2000/1"}}, 0.0127},
      {&R::GetPixelSizeX,
       {{resolution, "2000/1"}, {"Exif.Image.FocalPlaneResolutionUnit", "3"}},
       0.005},
      {&R::GetPixelSizeX, {{resolution, "0/1"}}, {}},
      {&R::GetFocalLength, {{"Exif.Photo.FocalLength", "35/0"}}, {}},
      {&R::GetFocalLength, canon("1 0 24 0"), 24},
      {&R::GetFocalLength, canon("2 0 1000 0"), 25.4},
      {&R::GetFocalLength, canon("4 0 24 0"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tags));
    const auto value = (With(c.tags).*c.getter)();
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    EXPECT_NEAR(value.value_or(0), c.expected.value_or(0), 1e-12);
  }
}

TEST_F(Exif, CorrectsThePitchOfKnownCamerasButNeverOfAGimbal) {
  const auto pitchWith = [&](Tags tags) -> std::optional<double> {
    tags.insert({{"Xmp.Camera.Yaw", "1"}, {"Xmp.Camera.Pitch", "10"}, {"Xmp.Camera.Roll", "3"}});
    const auto angles = With(tags).GetYawPitchRoll();
    return angles ? std::optional(angles->y()) : std::nullopt;
  };
  const std::string model = "Exif.Image.Model";
  EXPECT_EQ(pitchWith({{model, "PHANTOM VISION FC200  "}}), -10);
  EXPECT_EQ(pitchWith({{model, "DSC-WX220"}}), 10);
  EXPECT_EQ(pitchWith({{model, "DSC-WX220"}, {"Exif.Image.Software", "eBee"}}), -80);
  EXPECT_EQ(pitchWith({{model, "Bebop 2"}}), std::nullopt);
  EXPECT_EQ(pitchWith({{model, "eXom"},
                       {"Xmp.drone-dji.GimbalYawDegree", "+4.00"},
                       {"Xmp.drone-dji.GimbalPitchDegree", "-5.50"},
                       {"Xmp.drone-dji.GimbalRollDegree", "+6.00"}}),
            -5.5);
}

TEST_F(Exif, ReadsOnlyWellFormedDewarpData) {
  const auto dewarp = [&](const char* text) {
    return With({{"Xmp.drone-dji.DewarpData", text},
                 {"Xmp.exif.PixelXDimension", "20"},
                 {"Xmp.exif.PixelYDimension", "40"}})
        .GetDewarpData();
  };
  const Eigen::VectorXd expected{{1.5, 13, 24, 5, 6, 9, 7, 8, 0.5, 0}};
  EXPECT_EQ(dewarp("2020-01-01;1,2,3,4,5,6,7,8,9").value(), expected);
  for (const char* bad : {"d;1,2,3,4,5,6,7,8", "d;1,2,3,x,5,6,7,8,9", "d;1,2,3,1e999,5,6,7,8,9",
                          "d;1,0,3,4,5,6,7,8,9", "1,2,3,4,5,6,7,8,9"}) {
    EXPECT_FALSE(dewarp(bad)) << bad;
  }
}

TEST_F(Exif, AFailedOpenForgetsThePreviousPhoto) {
  EXPECT_EQ(With({}).GetMake().value_or(""), "Maker");
  EXPECT_FALSE(reader_.Open(folder_ / "missing.jpg"));
  EXPECT_FALSE(reader_.GetMake());
}

TEST_F(Exif, TurnsAPhotoUprightInEveryOrientation) {
  RgbImage stored(16, 8);
  stored(0, 0) = {255, 255, 255};
  // Where the first stored pixel lies in the scene, by the EXIF standard.
  const struct {
    int orientation, width, x, y;
  } cases[] = {{1, 16, 0, 0}, {2, 16, 15, 0}, {3, 16, 15, 7}, {4, 16, 0, 7}, {5, 8, 0, 0},
               {6, 8, 7, 0},  {7, 8, 7, 15},  {8, 8, 0, 15},  {9, 16, 0, 0}, {0, 16, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    With({{"Exif.Image.Orientation", std::to_string(c.orientation)}}, stored);
    RgbImage upright;
    ASSERT_TRUE(loadRgbImage(file_, upright));
    ASSERT_EQ(upright.width(), c.width);
    EXPECT_GT(upright(c.x, c.y).red, 200);
  }
}

}  // namespace
}  // namespace quiltmere
