#include <map>
#include <vector>

#include <exiv2/image.hpp>
#include <exiv2/properties.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "foundation/image/ExifReader.h"
#include "foundation/image/ImageFile.h"
#include "foundation/image/RgbImage.h"
#include "foundation/text/Text.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using Tags = std::map<std::string, std::string>;

/// An EXIF entry of a type of its own, which need not be the one that its tag allows.
struct TypedEntry {
  std::string key;
  Exiv2::TypeId type;
  std::string value;
};

/// A drone's XMP packet, as some keep it in the EXIF main directory.
const std::string kGimbalPacket =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
    "xmlns:drone-dji='http://www.dji.com/drone-dji/1.0/' drone-dji:GimbalYawDegree='+12.50' "
    "drone-dji:GimbalPitchDegree='-89.90' drone-dji:GimbalRollDegree='+0.30'/></rdf:RDF>"
    "</x:xmpmeta><?xpacket end='w'?>";

/// A thermal camera's packet, which it keeps in the Exif directory.
const std::string kThermalPacket =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
    "xmlns:drone-dji='http://www.dji.com/drone-dji/1.0/' drone-dji:GimbalYawDegree='-47.30' "
    "drone-dji:GimbalPitchDegree='-90.00' drone-dji:GimbalRollDegree='+0.00'/></rdf:RDF>"
    "</x:xmpmeta><?xpacket end='w'?>";

/// A mapping camera's packet that gives its yaw twice, which Exiv2 refuses whole.
const std::string kTwiceGivenYawPacket =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
    "rdf:about='' xmlns:Camera='http://pix4d.com/camera/1.0/' Camera:Yaw='131.25' "
    "Camera:Pitch='-2.5' Camera:Roll='0.75'><Camera:Yaw>131.25</Camera:Yaw>"
    "<Camera:Yaw>7</Camera:Yaw></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

/// Puts XMP packets into EXIF directories of a JPEG file: "Image" for the main one, "Photo" for the
/// Exif one. Exiv2 leaves tag 0x02BC out of the JPEG files that it writes, so each packet goes in
/// under the next tag, which is then renamed.
void plantXmpPackets(const Path& file, const std::map<std::string, std::string>& packets) {
  const auto photo = Exiv2::ImageFactory::open(file.string());
  photo->readMetadata();
  for (const auto& [directory, packet] : packets) {
    Exiv2::DataValue bytes(Exiv2::unsignedByte);
    bytes.read(reinterpret_cast<const Exiv2::byte*>(packet.data()),
               static_cast<long>(packet.size()));
    photo->exifData().add(Exiv2::ExifKey("Exif." + directory + ".0x02bd"), &bytes);
  }
  photo->writeMetadata();

  std::string content = test::readBytes(file);
  const std::string entry("\xbd\x02\x01\x00", 4);
  std::size_t renamed = 0;
  for (std::size_t at = content.find(entry); at != std::string::npos;
       at = content.find(entry, at)) {
    content[at] = '\xbc';
    ++renamed;
  }
  ASSERT_EQ(renamed, packets.size());
  test::writeBytes(file, content);
}

void plantXmpPacket(const Path& file, const std::string& packet) {
  plantXmpPackets(file, {{"Image", packet}});
}

/// Gives the JPEG file an XMP segment of its own that holds the packet as it stands, right after
/// the start of the image: Exiv2 writes only packets that it accepts.
void writeXmpSegment(const Path& file, const std::string& packet) {
  const std::string payload = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + packet;
  const std::size_t length = payload.size() + 2;
  ASSERT_LT(length, 0x10000U);
  std::string segment = "\xff\xe1";
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xff);
  std::string content = test::readBytes(file);
  ASSERT_EQ(content.substr(0, 2), "\xff\xd8");
  content.insert(2, segment + payload);
  test::writeBytes(file, content);
}

/// The lens calibration of a sample drone photo, whose sensor has 5472 by 3648 pixels.
const char* const kDewarpData =
    "2018-10-23;3654.47,3647.59,8.76,15.04,-0.267814,0.113473,0.000569248,-0.000558253,"
    "-0.0343462";

class Exif : public testing::Test {
 protected:
  /// Opens a photo that carries these tags and a make.
  const ExifReader& With(Tags tags, const RgbImage& picture = RgbImage(8, 8),
                         const std::vector<TypedEntry>& entries = {}) {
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
    for (const TypedEntry& entry : entries) {
      const auto value = Exiv2::Value::create(entry.type);
      value->read(entry.value);
      photo->exifData().add(Exiv2::ExifKey(entry.key), value.get());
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
      // Cameras write the focal plane into the Exif directory, with its own unit.
      {&R::GetPixelSizeY,
       {{"Exif.Photo.FocalPlaneYResolution", "4167/1"},
        {"Exif.Photo.FocalPlaneResolutionUnit", "3"},
        {"Exif.Image.FocalPlaneYResolution", "2000/1"}},
       10.0 / 4167},
      {&R::GetPixelSizeX,
       {{"Exif.Photo.FocalPlaneXResolution", "6712204/32768"},
        {"Exif.Photo.FocalPlaneResolutionUnit", "4"},
        {"Exif.Image.FocalPlaneResolutionUnit", "3"}},
       32768.0 / 6712204},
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

TEST_F(Exif, GivesTheRecordedSizeUnlessThePictureBeliesIt) {
  // A picture scaled down after the camera wrote its record.
  const RgbImage picture(200, 130);
  const struct {
    Tags tags;
    int width, height;
  } cases[] = {
      {{{"Exif.Photo.PixelXDimension", "2100"}, {"Exif.Photo.PixelYDimension", "1368"}}, 200, 130},
      {{{"Exif.Photo.PixelXDimension", "200"}, {"Exif.Image.ImageWidth", "2048"}}, 200, 0},
      {{{"Exif.Image.ImageWidth", "2048"}, {"Exif.Image.ImageLength", "130"}}, 200, 130},
      {{{"Exif.Photo.PixelXDimension", "100"}, {"Exif.Photo.PixelYDimension", "65"}}, 200, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tags));
    const ExifReader& reader = With(c.tags, picture);
    EXPECT_EQ(reader.GetImageWidth().value_or(0), c.width);
    EXPECT_EQ(reader.GetImageHeight().value_or(0), c.height);
  }
  EXPECT_FALSE(With({}).GetImageWidth());
}

TEST_F(Exif, RefusesEntriesOfATypeOrCountThatTheirTagDoesNotAllow) {
  const std::string gps = "Exif.GPSInfo.";
  const struct {
    boost::optional<double> (ExifReader::*getter)() const;
    TypedEntry entry;
    std::optional<double> expected;
  } cases[] = {
      {&ExifReader::GetAltitude, {gps + "GPSAltitude", Exiv2::TypeId(0), "42"}, {}},
      {&ExifReader::GetAltitude, {gps + "GPSAltitude", Exiv2::unsignedShort, "42"}, {}},
      {&ExifReader::GetAltitude, {gps + "GPSAltitude", Exiv2::unsignedRational, "42/1 1/1"}, {}},
      {&ExifReader::GetAltitude, {gps + "GPSAltitude", Exiv2::unsignedRational, "85/2"}, 42.5},
      {&ExifReader::GetLatitude, {gps + "GPSLatitude", Exiv2::unsignedRational, "4751/100"}, {}},
      // Thermal cameras write signed fractions, which mean what they say where they are not
      // negative.
      {&ExifReader::GetLatitude,
       {gps + "GPSLatitude", Exiv2::signedRational, "47/1 30/1 36/1"},
       47.51},
      {&ExifReader::GetLongitude,
       {gps + "GPSLongitude", Exiv2::signedRational, "8/1 32/1 2412/100"},
       8 + 32 / 60.0 + 24.12 / 3600},
      {&ExifReader::GetAltitude, {gps + "GPSAltitude", Exiv2::signedRational, "43875/100"}, 438.75},
      {&ExifReader::GetAltitude, {gps + "GPSAltitude", Exiv2::signedRational, "-5/1"}, {}},
      {&ExifReader::GetLatitude,
       {gps + "GPSLatitude", Exiv2::signedRational, "47/1 -30/1 36/1"},
       {}},
      {&ExifReader::GetLatitude, {gps + "GPSLatitude", Exiv2::signedLong, "47 30 36"}, {}},
      {&ExifReader::GetLatitude,
       {gps + "GPSLatitude", Exiv2::unsignedRational, "47/1 30/1 36/1"},
       47.51},
      {&ExifReader::GetFocalLength, {"Exif.Photo.FocalLength", Exiv2::asciiString, "35"}, {}},
      {&ExifReader::GetFocalLengthIn35mmFilm,
       {"Exif.Photo.FocalLengthIn35mmFilm", Exiv2::unsignedLong, "28"},
       28},
      {&ExifReader::GetFocalLengthIn35mmFilm,
       {"Exif.Photo.FocalLengthIn35mmFilm", Exiv2::unsignedShort, "28 35"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.entry.key, " of type ", c.entry.type, ": ", c.entry.value));
    const auto value = (With({}, RgbImage(8, 8), {c.entry}).*c.getter)();
    ASSERT_EQ(value.has_value(), c.expected.has_value());
    EXPECT_NEAR(value.value_or(0), c.expected.value_or(0), 1e-12);
  }
  const TypedEntry orientation{"Exif.Image.Orientation", Exiv2::signedShort, "6"};
  EXPECT_EQ(With({}, RgbImage(8, 8), {orientation}).GetOrientation(), 1);
  const TypedEntry model{"Exif.Image.Model", Exiv2::undefined, "65 66"};
  EXPECT_FALSE(With({}, RgbImage(8, 8), {model}).GetModel());
}

TEST_F(Exif, ReadsTheXmpPacketOfTheMainDirectoryWhenThePhotoHasNoOther) {
  const auto withPacket = [&](const Tags& tags) -> const ExifReader& {
    With(tags);
    plantXmpPacket(file_, kGimbalPacket);
    EXPECT_TRUE(reader_.Open(file_));
    return reader_;
  };
  const Eigen::Vector3d gimbal = withPacket({}).GetYawPitchRoll().value_or(Eigen::Vector3d::Zero());
  EXPECT_LT((gimbal - Eigen::Vector3d(12.5, -89.9, 0.3)).norm(), 1e-5);
  // A segment of the photo's own is newer than what the camera wrote.
  const auto angles =
      withPacket({{"Xmp.Camera.Yaw", "1"}, {"Xmp.Camera.Pitch", "2"}, {"Xmp.Camera.Roll", "3"}})
          .GetYawPitchRoll();
  EXPECT_EQ(angles.value_or(Eigen::Vector3d::Zero()), Eigen::Vector3d(1, 2 - 90, 3));
}

TEST_F(Exif, FindsTheXmpPacketWhereverTheCameraKeptIt) {
  const Eigen::Vector3d thermal(-47.3, -90, 0), gimbal(12.5, -89.9, 0.3);
  const struct {
    const char* layout;
    std::map<std::string, std::string> packets;
    bool segment;
    Eigen::Vector3d expected;
  } cases[] = {
      {"the Exif directory alone", {{"Photo", kThermalPacket}}, false, thermal},
      {"both directories", {{"Photo", kThermalPacket}, {"Image", kGimbalPacket}}, false, gimbal},
      {"a segment and the Exif directory", {{"Photo", kThermalPacket}}, true, gimbal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    With({});
    plantXmpPackets(file_, c.packets);
    if (c.segment) writeXmpSegment(file_, kGimbalPacket);
    ASSERT_TRUE(reader_.Open(file_));
    const auto angles = reader_.GetYawPitchRoll();
    ASSERT_TRUE(angles);
    EXPECT_LT((*angles - c.expected).norm(), 1e-5) << angles->transpose();
  }
}

TEST_F(Exif, ReadsTheSimplePropertiesOfAPacketThatGivesOneTwice) {
  for (const bool inSegment : {true, false}) {
    SCOPED_TRACE(inSegment ? "in a segment" : "in the main directory");
    With({{"Exif.Image.Model", "Mapper"}});
    if (inSegment) {
      writeXmpSegment(file_, kTwiceGivenYawPacket);
    } else {
      plantXmpPacket(file_, kTwiceGivenYawPacket);
    }
    test::LogCapture log;
    ASSERT_TRUE(reader_.Open(file_));
    // Each property with its first value.
    EXPECT_EQ(reader_.GetYawPitchRoll().value_or(Eigen::Vector3d::Zero()),
              Eigen::Vector3d(131.25, -2.5 - 90, 0.75));
    EXPECT_THAT(log.Text(), testing::HasSubstr("[WARNING]"));
    EXPECT_THAT(log.Text(), testing::HasSubstr("photo.jpg"));
  }
}

/// The gimbal packet, grown by `properties` more of the drone's properties.
std::string grownGimbalPacket(std::size_t properties) {
  std::string extra;
  for (std::size_t i = 0; i < properties; ++i) extra += concat(" drone-dji:Extra", i, "='1'");
  std::string packet = kGimbalPacket;
  packet.insert(packet.find("/></rdf:RDF>"), extra);
  return packet;
}

void appendBigEndian(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
}

/// A PNG picture with a make, written by Exiv2, and the packet as PNG keeps XMP: an international
/// text chunk under its keyword, here right after the header.
std::string pngWithXmp(const Path& file, const std::string& packet) {
  const RgbImage picture(8, 8);
  EXPECT_TRUE(saveImage(file, picture.bytes(), picture.width(), picture.height(), 3, 100));
  const auto photo = Exiv2::ImageFactory::open(file.string());
  photo->exifData()["Exif.Image.Make"] = "Maker";
  photo->writeMetadata();
  std::string png = test::readBytes(file);

  const std::string typed = "iTXt" + std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet;
  std::string chunk;
  appendBigEndian(chunk, static_cast<std::uint32_t>(typed.size() - 4));
  chunk += typed;
  appendBigEndian(chunk, crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                               static_cast<uInt>(typed.size())));
  constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
  return png.insert(kAfterHeader, chunk);
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i));
}

/// A TIFF picture of one grey pixel with a make, and the packet where TIFF keeps XMP: the main
/// directory's tag 700.
std::string tiffWithXmp(const std::string& packet) {
  enum Type : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4 };
  const std::string make("Maker\0", 6);
  struct Entry {
    std::uint16_t tag;
    Type type;
    std::uint32_t count;
    std::uint32_t value;
  };
  constexpr std::uint32_t kEntries = 11;
  const std::uint32_t data = 8 + 2 + kEntries * 12 + 4;
  const Entry entries[kEntries] = {
      {256, kShort, 1, 1},
      {257, kShort, 1, 1},
      {258, kShort, 1, 8},
      {259, kShort, 1, 1},
      {262, kShort, 1, 1},
      {271, kAscii, 6, data},
      {273, kLong, 1, data + 6},
      {277, kShort, 1, 1},
      {278, kShort, 1, 1},
      {279, kLong, 1, 1},
      {700, kByte, static_cast<std::uint32_t>(packet.size()), data + 7}};
  std::string tiff = "II*";
  tiff += '\0';
  appendLittleEndian(tiff, 8, 4);
  appendLittleEndian(tiff, kEntries, 2);
  for (const Entry& entry : entries) {
    appendLittleEndian(tiff, entry.tag, 2);
    appendLittleEndian(tiff, entry.type, 2);
    appendLittleEndian(tiff, entry.count, 4);
    appendLittleEndian(tiff, entry.value, 4);
  }
  appendLittleEndian(tiff, 0, 4);
  return tiff + make + '\x80' + packet;
}

// The XMP parser's time grows with the square of the packet: a packet well beyond what any camera
// writes is not parsed, and costs the photo's metadata, not minutes.
TEST_F(Exif, LeavesAnXmpPacketTooLargeToParseUnread) {
  constexpr double kMostSeconds = 1;
  constexpr double kMostMegabytes = 100;
  const std::string small = grownGimbalPacket(1000);
  const std::string large = grownGimbalPacket(100'000);
  ASSERT_LT(small.size(), 64 * 1024U);
  ASSERT_GT(large.size(), 2'000'000U);
  test::LogCapture log;
  for (const char* extension : {".png", ".tif"}) {
    for (const std::string* packet : {&small, &large}) {
      SCOPED_TRACE(concat(extension, " ", packet->size()));
      const Path file = folder_ / concat("photo", extension);
      // Exiv2 would parse the packet as it is given one to write.
      const std::string bytes =
          std::string(extension) == ".png" ? pngWithXmp(file, *packet) : tiffWithXmp(*packet);
      test::writeBytes(file, bytes);
      log.Take();

      bool opened = false;
      const test::Cost cost = test::measure([&] { opened = reader_.Open(file); });
      EXPECT_LT(cost.seconds, kMostSeconds);
      EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
      if (packet == &small) {
        ASSERT_TRUE(opened) << log.Text();
        const auto angles = reader_.GetYawPitchRoll().value_or(Eigen::Vector3d::Zero());
        EXPECT_LT((angles - Eigen::Vector3d(12.5, -89.9, 0.3)).norm(), 1e-5);
      } else {
        EXPECT_FALSE(opened);
        EXPECT_THAT(log.Text(), testing::HasSubstr("[WARNING]"));
        EXPECT_THAT(log.Text(), testing::HasSubstr("XMP packet larger than 131072 bytes"));
      }
    }
  }
}

// The Camera namespace counts the pitch from straight down, whoever writes it.
TEST_F(Exif, TakesTheCameraPitchFromNadirButNeverAGimbalsPitch) {
  const auto pitchWith = [&](Tags tags) -> std::optional<double> {
    tags.insert({{"Xmp.Camera.Yaw", "1"}, {"Xmp.Camera.Pitch", "10"}, {"Xmp.Camera.Roll", "3"}});
    const auto angles = With(tags).GetYawPitchRoll();
    return angles ? std::optional(angles->y()) : std::nullopt;
  };
  const std::string model = "Exif.Image.Model";
  for (const char* mapping : {"Sequoia", "RedEdge-M", "Canon PowerShot S110", "DSC-WX220", "eXom"})
    EXPECT_EQ(pitchWith({{model, mapping}}), -80) << mapping;
  EXPECT_EQ(pitchWith({}), -80);
  EXPECT_EQ(pitchWith({{model, "DSC-WX220"}, {"Exif.Image.Software", "eBee"}}), -80);
  EXPECT_EQ(pitchWith({{model, "PHANTOM VISION FC200  "}}), -10);
  EXPECT_EQ(pitchWith({{model, "Bebop 2"}}), std::nullopt);
  EXPECT_EQ(pitchWith({{model, "eXom"},
                       {"Xmp.drone-dji.GimbalYawDegree", "+4.00"},
                       {"Xmp.drone-dji.GimbalPitchDegree", "-5.50"},
                       {"Xmp.drone-dji.GimbalRollDegree", "+6.00"}}),
            -5.5);
}

// Phones write the altitude's reference as a fraction and some cameras as a byte of no type: each
// says below the sea with 1.
TEST_F(Exif, ReadsTheAltitudesSignWhateverTypeHoldsIt) {
  const TypedEntry altitude{"Exif.GPSInfo.GPSAltitude", Exiv2::unsignedRational, "17/2"};
  const std::string reference = "Exif.GPSInfo.GPSAltitudeRef";
  const struct {
    TypedEntry reference;
    double expected;
  } cases[] = {
      {{reference, Exiv2::unsignedByte, "1"}, -8.5},
      {{reference, Exiv2::unsignedRational, "1/1"}, -8.5},
      {{reference, Exiv2::undefined, "1"}, -8.5},
      {{reference, Exiv2::unsignedShort, "1"}, -8.5},
      {{reference, Exiv2::unsignedByte, "0"}, 8.5},
      {{reference, Exiv2::unsignedRational, "0/1"}, 8.5},
      {{reference, Exiv2::undefined, "0"}, 8.5},
      {{reference, Exiv2::unsignedRational, "1/1 1/1"}, 8.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.reference.type, ": ", c.reference.value));
    const auto value = With({}, RgbImage(8, 8), {altitude, c.reference}).GetAltitude();
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, c.expected);
  }
}

/// A thermal camera's packet, with the attitude under these properties and a trailer that the
/// camera cut short.
std::string cutThermalPacket(const std::string& properties) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
         "xmlns:DJI='http://www.dji.com' xmlns:Camera='http://example.com/camera/' " +
         properties + "/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?";
}

TEST_F(Exif, ReadsTheAttitudeOfThermalCamerasFromTheirOwnPackets) {
  const struct {
    const char* camera;
    std::string properties;
    Eigen::Vector3d expected;
  } cases[] = {
      {"the maker's namespace",
       "DJI:GimbalYawDegree='-47.3' DJI:GimbalPitchDegree='-90' DJI:GimbalRollDegree='0.5'",
       {-47.3, -90, 0.5}},
      {"fractions of the Camera namespace",
       "Camera:Yaw='-4730/100' Camera:Pitch='150/100' Camera:Roll='0/100'",
       {-47.3, 1.5 - 90, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.camera);
    With({});
    writeXmpSegment(file_, cutThermalPacket(c.properties));
    ASSERT_TRUE(reader_.Open(file_));
    const auto angles = reader_.GetYawPitchRoll();
    ASSERT_TRUE(angles);
    EXPECT_LT((*angles - c.expected).norm(), 1e-12) << angles->transpose();
  }
  With({});
  writeXmpSegment(file_, cutThermalPacket("Camera:Yaw='1/0' Camera:Pitch='0/1' Camera:Roll='0/1'"));
  ASSERT_TRUE(reader_.Open(file_));
  EXPECT_FALSE(reader_.GetYawPitchRoll());
}

TEST_F(Exif, ReadsOnlyWellFormedDewarpData) {
  const auto dewarp = [&](const char* text) {
    return With({{"Xmp.drone-dji.DewarpData", text},
                 {"Xmp.exif.PixelXDimension", "20"},
                 {"Xmp.exif.PixelYDimension", "40"}},
                RgbImage(20, 40))
        .GetDewarpData();
  };
  const Eigen::VectorXd expected{{1.5, 13, 24, 5, 6, 9, 7, 8, 0.5, 0}};
  EXPECT_EQ(dewarp("2020-01-01;1,2,3,4,5,6,7,8,9").value(), expected);
  for (const char* bad : {"d;1,2,3,4,5,6,7,8", "d;1,2,3,x,5,6,7,8,9", "d;1,2,3,1e999,5,6,7,8,9",
                          "d;1,0,3,4,5,6,7,8,9", "1,2,3,4,5,6,7,8,9"}) {
    EXPECT_FALSE(dewarp(bad)) << bad;
  }
}

TEST_F(Exif, ScalesTheDroneCalibrationToAScaledPicture) {
  const struct {
    int width, height;
    std::string centreX, centreY, orientation;
    std::optional<double> scale;
  } cases[] = {
      {1368, 912, "2736", "1824", "1", 0.25},
      {274, 182, "2736", "1824", "1", 456.0 / 9120},
      {1368, 770, "2736", "1539", "1", 2138.0 / 8550},
      {2736, 1824, "1368", "912", "1", 1},
      // Cut as well as scaled, turned, or with its centre outside the picture.
      {1368, 770, "2736", "1824", "1", {}},
      {1368, 912, "2736", "1824", "6", {}},
      {10, 10, "5", "5", "1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.width, " x ", c.height, " for a centre of ", c.centreX, ", ", c.centreY));
    const auto lens = With({{"Xmp.drone-dji.DewarpData", kDewarpData},
                            {"Xmp.drone-dji.CalibratedOpticalCenterX", c.centreX},
                            {"Xmp.drone-dji.CalibratedOpticalCenterY", c.centreY},
                            {"Exif.Image.Orientation", c.orientation}},
                           RgbImage(c.width, c.height))
                          .GetDewarpData();
    ASSERT_EQ(lens.has_value(), c.scale.has_value());
    if (!lens) continue;
    const double scale = *c.scale;
    const Eigen::Vector3d focalAndCentre((3654.47 + 3647.59) / 2, std::stod(c.centreX) + 8.76,
                                         std::stod(c.centreY) + 15.04);
    EXPECT_LT((lens->head<3>() - scale * focalAndCentre).norm(), 1e-9);
    EXPECT_DOUBLE_EQ((*lens)[3], -0.267814);
    EXPECT_DOUBLE_EQ((*lens)[8], 3654.47 / 3647.59);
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
