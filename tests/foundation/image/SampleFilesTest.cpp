/*
 * Runs the image loader, the EXIF reader and the PLY reader over sample files and compares what
 * they give with facts recorded for those files. Most tests let forEachSample hand them a file
 * with its facts, while two pick files by name. Facts come back as optional values, and that
 * decides which comparisons are made. When the EXIF reader gives no value for a known fact, the
 * file is opened again with Exiv2 to see whether the entry itself explains it. PLY values are read
 * forward through one stream, so elements are checked in the order of the header.
 */
#include <fstream>
#include <map>
#include <numeric>

#include <exiv2/image.hpp>
#include <gmock/gmock.h>

#include "foundation/image/ExifReader.h"
#include "foundation/image/ImageFile.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/ply/PlyFile.h"
#include "foundation/text/Text.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/TempFolder.h"

// Real files, against facts that other tools found in them. A fact that a sample lacks is not
// checked, so that any folder of files described in the same form serves.

namespace quiltmere {
namespace {

using test::damageOf;
using test::Facts;
using test::forEachSample;
using test::numberAt;
using test::textAt;

/// The shape that the EXIF standard gives an entry, for telling a refusal that is right.
struct EntryShape {
  // The entry's name in the form that Exiv2 looks up, such as Exif.Photo.FocalLength.
  const char* key;
  Exiv2::TypeId type;
  long count;
};

/// Why the reader rightly gives nothing for an entry that another tool printed: none when the
/// entry has its standard shape, or is missing.
std::optional<std::string> misshapen(const Path& file, const EntryShape& shape) {
  // Exiv2 reports a file that it cannot open or parse by throwing. That gives no reason either, so
  // the caller then treats the lacking value as a failure.
  try {
    const auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    const auto entry = image->exifData().findKey(Exiv2::ExifKey(shape.key));
    // A missing entry is no excuse: another tool did find the value, so the caller's check must
    // fail.
    if (entry == image->exifData().end()) return std::nullopt;
    if (entry->typeId() == shape.type && entry->count() == shape.count) return std::nullopt;
    return concat(shape.key, " is of type ", entry->typeId(), " with ", entry->count(), " values");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

/// Compares a value with the fact at `pointer`, when there is one. A value that the reader rightly
/// refuses, since its entry is misshapen, is reported instead.
void expectFact(const boost::optional<double>& value, const Path& file, const Facts& facts,
                const char* pointer, const EntryShape& shape) {
  const auto expected = numberAt(facts, pointer);
  if (!expected) return;
  // The shape matters only when the reader gave nothing. A value that it did give is compared with
  // the fact even if its entry has an unusual shape.
  if (!value) {
    if (const auto reason = misshapen(file, shape)) {
      std::cout << file.filename().string() << ": no " << pointer << ", since " << *reason << '\n';
      return;
    }
  }
  // A failed ASSERT leaves only this function, so the caller goes on to compare its other facts.
  ASSERT_TRUE(value) << pointer;
  EXPECT_NEAR(*value, *expected, 1e-7) << pointer;
}

/// Whether a PNG file has the chunk that makes one colour transparent.
bool hasTransparency(const Path& file) {
  constexpr std::size_t kSignatureBytes = 8;
  // A PNG chunk has 4 bytes of length, 4 of type and 4 of checksum around its data. A first chunk
  // with 13 bytes of data thus moves the position from 8 to 8 + 12 + 13 = 33.
  constexpr std::size_t kChunkFrameBytes = 12;
  const std::string bytes = test::readBytes(file);
  for (std::size_t at = kSignatureBytes; at + kChunkFrameBytes <= bytes.size();) {
    // The step through uint8_t keeps a byte such as 0xFF from being extended to 0xFFFFFFFF where
    // char is signed, which would spoil the other bytes of the length.
    const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(bytes[at + i])); };
    const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    const std::string type = bytes.substr(at + 4, 4);
    if (type == "tRNS") return true;
    // PNG requires tRNS to come before the image data, so the search can end at the first IDAT. A
    // length greater than the whole file also ends it.
    if (type == "IDAT" || length > bytes.size()) return false;
    at += kChunkFrameBytes + length;
  }
  return false;
}

/// The channels that a loaded file has, when its facts tell.
std::optional<int> loadedChannels(const Path& file, const Facts& facts) {
  switch (imageTypeFromExtension(file)) {
    case ImageType::Tiff:
      return 3;
    case ImageType::Jpeg: {
      // The number of channels follows the components stored in the JPEG. Without that fact
      // nothing is expected.
      const auto components = numberAt(facts, "/components");
      return components ? std::optional<int>(*components) : std::nullopt;
    }
    case ImageType::Png: {
      // Colour types: grey, RGB, palette, grey and alpha, RGBA.
      const std::map<int, int> byColourType = {{0, 1}, {2, 3}, {3, 3}, {4, 2}, {6, 4}};
      // A missing fact becomes -1, which is not in the map, so it ends like an unknown colour
      // type.
      const auto type = byColourType.find(int(numberAt(facts, "/png_color_type").value_or(-1)));
      if (type == byColourType.end()) return std::nullopt;
      // The types with 2 and 4 channels already have alpha. For the others a transparent colour
      // adds one: grey goes from 1 to 2, and RGB or a palette from 3 to 4.
      const bool transparency = type->second != 2 && type->second != 4 && hasTransparency(file);
      return type->second + (transparency ? 1 : 0);
    }
    default:
      return std::nullopt;
  }
}

TEST(SamplePhotos, LoadAtTheirKnownSize) {
  SKIP_WITHOUT_SAMPLES();
  forEachSample("photos/", [](const Path& file, const Facts& facts) {
    test::LogCapture log;
    const auto image = loadImage(file);
    // Raw and other pictures that no reader here takes are refused without a word at this level.
    if (imageTypeFromExtension(file) == ImageType::None) {
      EXPECT_FALSE(image);
      return;
    }
    if (!image) {
      // damageOf can say yes, no or nothing. A refusal fails the test only when the facts say that
      // the file is undamaged, and even an accepted refusal must log an error that names the file.
      EXPECT_NE(damageOf(facts), false) << log.Text();
      EXPECT_THAT(log.Text(), testing::ContainsRegex("ERROR.*" + file.filename().string()));
      return;
    }

    // A missing fact is replaced by the loaded value itself, so the comparison then holds
    // trivially. The next two checks work the same way.
    EXPECT_EQ(image->width, numberAt(facts, "/width").value_or(image->width));
    EXPECT_EQ(image->height, numberAt(facts, "/height").value_or(image->height));
    EXPECT_EQ(image->channels, loadedChannels(file, facts).value_or(image->channels));
    // Only a JPEG is left for the caller to turn.
    if (imageTypeFromExtension(file) != ImageType::Jpeg) {
      EXPECT_EQ(image->orientation, 1);
    } else if (const auto orientation = numberAt(facts, "/orientation")) {
      EXPECT_EQ(image->orientation, *orientation);
    }
    ImageHeader header;
    ASSERT_TRUE(readImageHeader(file, &header)) << log.Text();
    // EXIF orientations from 5 up swap the sides, and the header gives the width of the upright
    // picture. A JPEG stored as 4000 by 3000 with orientation 6 is loaded at 4000 by 3000, but its
    // header width is 3000.
    EXPECT_EQ(header.width, image->orientation >= 5 ? image->height : image->width);
  });
}

TEST(SamplePhotos, DamageCostsNoMoreThanItMust) {
  SKIP_WITHOUT_SAMPLES();
  const Path photos = test::samplesFolder() / "photos";
  // One capture spans the loop, so the warning logged while the truncated file loads is still
  // there for the check below.
  const test::LogCapture log;
  for (const char* name : {"invalid-exif.jpg", "truncated_jpeg.jpg"}) {
    if (!isFile(photos / name)) continue;
    // Broken EXIF data or a missing end must not cost the picture: both files still have to load.
    EXPECT_TRUE(loadImage(photos / name)) << name;
  }
  if (isFile(photos / "truncated_jpeg.jpg")) {
    EXPECT_THAT(log.Text(), testing::ContainsRegex("WARNING.*Premature end"));
  }
}

TEST(SamplePhotos, GiveTheirKnownCameraAndPosition) {
  SKIP_WITHOUT_SAMPLES();
  forEachSample("photos/", [](const Path& file, const Facts& facts) {
    ExifReader exif;
    if (!exif.Open(file)) {
      // Failing to open is accepted only when the facts name no make, model or position that the
      // reader would then have missed.
      EXPECT_FALSE(textAt(facts, "/make") || textAt(facts, "/model") || test::factAt(facts, "/gps"))
          << "the EXIF data does not open";
      return;
    }
    if (const auto make = textAt(facts, "/make")) {
      // Both lookups fall back to an empty text, so a make that the reader does not find fails
      // against the known one. Blanks around the stored text do not count.
      EXPECT_EQ(trimWhitespace(exif.GetMake().value_or("")), *make);
    }
    if (const auto model = textAt(facts, "/model")) {
      EXPECT_EQ(trimWhitespace(exif.GetModel().value_or("")), *model);
    }
    // Several samples were scaled down after the camera recorded their size: the picture wins.
    // Without the picture's own size, which another tool may not have decoded, nothing is known.
    const auto width = numberAt(facts, "/width");
    const auto height = numberAt(facts, "/height");
    // The recorded EXIF size only decides whether to check. The number compared is the width of
    // the picture itself.
    if (numberAt(facts, "/exif_width") && width) {
      EXPECT_EQ(exif.GetImageWidth().value_or(0), *width);
    }
    if (numberAt(facts, "/exif_height") && height) {
      EXPECT_EQ(exif.GetImageHeight().value_or(0), *height);
    }

    const Exiv2::TypeId rational = Exiv2::unsignedRational;
    expectFact(exif.GetFocalLength(), file, facts, "/focal_length_mm",
               {"Exif.Photo.FocalLength", rational, 1});
    expectFact(exif.GetFocalLengthIn35mmFilm(), file, facts, "/focal_length_35mm",
               {"Exif.Photo.FocalLengthIn35mmFilm", Exiv2::unsignedShort, 1});
    // A latitude is stored as three fractions, for degrees, minutes and seconds, hence the count
    // of 3. The same holds for the longitude.
    expectFact(exif.GetLatitude(), file, facts, "/gps/latitude",
               {"Exif.GPSInfo.GPSLatitude", rational, 3});
    expectFact(exif.GetLongitude(), file, facts, "/gps/longitude",
               {"Exif.GPSInfo.GPSLongitude", rational, 3});
    expectFact(exif.GetAltitude(), file, facts, "/gps/altitude",
               {"Exif.GPSInfo.GPSAltitude", rational, 1});

    if (const auto pixelSize = test::pixelSizeAt(facts)) {
      // The fallback to 0 turns a pixel size that the reader cannot give into a failure.
      EXPECT_NEAR(exif.GetPixelSizeX().value_or(0), *pixelSize, 1e-9);
    }
  });
}

TEST(SamplePhotos, GiveTheirKnownGimbalAngles) {
  SKIP_WITHOUT_SAMPLES();
  forEachSample("photos/", [](const Path& file, const Facts& facts) {
    const std::string gimbal = "/xmp/XMP-drone-dji:Gimbal";
    const auto yaw = numberAt(facts, gimbal + "YawDegree");
    const auto pitch = numberAt(facts, gimbal + "PitchDegree");
    const auto roll = numberAt(facts, gimbal + "RollDegree");
    // The angles are compared as one vector, so a file that lacks one of the three facts is left
    // out.
    if (!yaw || !pitch || !roll) return;
    ExifReader exif;
    ASSERT_TRUE(exif.Open(file));
    const auto angles = exif.GetYawPitchRoll();
    ASSERT_TRUE(angles);
    // The length of the difference bounds the error of each angle, provided that the reader gives
    // them in the order yaw, pitch, roll.
    EXPECT_LT((*angles - Eigen::Vector3d(*yaw, *pitch, *roll)).norm(), 1e-4);
  });
}

TEST(SamplePhotos, CorrectTheAttitudeOfKnownCameras) {
  SKIP_WITHOUT_SAMPLES();
  // The first picture has EXIF data that opens but must yield no angles. For the second the
  // expected pitch is moved by 90 degrees, to 2.25634 - 90 = -87.74366.
  const std::pair<const char*, std::optional<Eigen::Vector3d>> cases[] = {
      {"Bebop_2.jpg", std::nullopt},
      {"sensefly.jpg", Eigen::Vector3d(19.5534, 2.25634 - 90, 10.2135)}};
  for (const auto& [name, expected] : cases) {
    const Path file = test::samplesFolder() / "photos" / name;
    if (!isFile(file)) continue;
    ExifReader exif;
    ASSERT_TRUE(exif.Open(file));
    const auto angles = exif.GetYawPitchRoll();
    // This also fails when angles are given where none are expected, and it makes the use of
    // expected below valid.
    ASSERT_EQ(angles.has_value(), expected.has_value()) << name;
    if (angles) {
      EXPECT_LT((*angles - *expected).norm(), 1e-4) << name;
    }
  }
}

TEST(SamplePhotos, GiveTheDroneCalibrationInThePixelsOfThePicture) {
  SKIP_WITHOUT_SAMPLES();
  forEachSample("photos/", [](const Path& file, const Facts& facts) {
    const std::string dji = "/xmp/XMP-drone-dji:";
    const std::vector<double> numbers = test::dewarpNumbersAt(facts);
    const auto centreX = numberAt(facts, dji + "CalibratedOpticalCenterX");
    const auto centreY = numberAt(facts, dji + "CalibratedOpticalCenterY");
    const auto width = numberAt(facts, "/width");
    const auto height = numberAt(facts, "/height");
    // The scale and the centre need each of these facts, so a photo without one of them is not
    // checked.
    if (numbers.empty() || !centreX || !centreY || !width || !height) return;
    ASSERT_EQ(numbers.size(), 9U);

    ExifReader exif;
    ASSERT_TRUE(exif.Open(file));
    const auto lens = exif.GetDewarpData();
    // The calibrated centre lies at half the calibrated size, so the ratio of its coordinates is
    // the aspect ratio of the full sensor.
    const double aspectOfPicture = *width / *height;
    const double aspectOfSensor = *centreX / *centreY;
    if (!lens) {
      // Only a cut picture keeps the scale from being told.
      EXPECT_GT(std::abs(aspectOfPicture / aspectOfSensor - 1), 0.01);
      return;
    }
    const double focal = (*lens)[0];
    const Eigen::Vector2d centre = lens->segment<2>(1);
    if (const auto focal35mm = numberAt(facts, "/focal_length_35mm")) {
      EXPECT_TRUE(test::isThirtyFiveMillimetreEquivalent(focal, *width, *height, *focal35mm))
          << focal;
    }
    // The calibration counts in pixels of the full size, 2 * centreX wide. With a centreX of 2000,
    // a picture 2000 pixels wide has the scale 0.5, so the reader's focal length must be half the
    // calibrated one.
    const double scale = *width / (2 * *centreX);
    // The reader gives one focal length for the two calibrated ones, so it is compared with their
    // mean, to within 1 percent.
    EXPECT_NEAR(focal / scale, (numbers[0] + numbers[1]) / 2, 0.01 * numbers[0]);
    // numbers[2] and numbers[3] are offsets from the calibrated centre. Dividing by the full size
    // turns both sides into fractions of the picture, which no longer depend on the scale.
    EXPECT_NEAR(centre.x() / *width, (*centreX + numbers[2]) / (2 * *centreX), 0.01);
    EXPECT_NEAR(centre.y() / *height, (*centreY + numbers[3]) / (2 * *centreY), 0.01);
    // The reader's order differs from the file's: numbers[8] comes third, before numbers[6] and
    // numbers[7]. After them come the ratio of the two focal lengths and a zero. These terms have
    // no unit of pixels, so they are compared without scaling.
    const Eigen::VectorXd terms{
        {numbers[4], numbers[5], numbers[8], numbers[6], numbers[7], numbers[0] / numbers[1], 0}};
    EXPECT_LT((lens->tail<7>() - terms).norm(), 1e-12);
  });
}

/// Reads every value of the file; false when one cannot be read.
bool readsAllValues(PlyFile& ply) {
  std::vector<double> values;
  for (const PlyElement& element : ply.GetHeader().elements) {
    for (int item = 0; item < element.count; ++item) {
      for (const PlyProperty& property : element.properties) {
        if (!ply.ReadProperty(property, values)) return false;
      }
    }
  }
  return true;
}

// Reads the whole element even when few facts are known about it, because the data of the next
// element begins only behind it. The reader must stand at the start of this element.
void expectElement(PlyFile& ply, const PlyElement& element, const Facts& facts) {
  EXPECT_EQ(element.name, textAt(facts, "/name").value_or(element.name));
  const auto properties = test::itemsAt(facts, "/properties");
  // An absent list of properties is not the same as an empty one: the number of properties is
  // compared only when the facts have the list.
  if (test::factAt(facts, "/properties")) {
    ASSERT_EQ(element.properties.size(), properties.size());
  }
  // A header may give two properties one name, so columns go by their place in the element.
  std::vector<std::vector<double>> columns(element.properties.size());
  std::vector<double> values;
  for (int item = 0; item < element.count; ++item) {
    for (std::size_t i = 0; i < element.properties.size(); ++i) {
      ASSERT_TRUE(ply.ReadProperty(element.properties[i], values));
      // A list adds all its entries to its column, so a column can be longer than the element's
      // count.
      columns[i].insert(columns[i].end(), values.begin(), values.end());
    }
  }
  // The size check above keeps i within the element's properties and the columns.
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const Facts& property = *properties[i];
    SCOPED_TRACE(textAt(property, "/name").value_or(std::to_string(i)));
    EXPECT_EQ(element.properties[i].name,
              textAt(property, "/name").value_or(element.properties[i].name));
    const std::vector<double>& column = columns[i];
    EXPECT_EQ(column.size(), numberAt(property, "/values").value_or(column.size()));
    // An empty column has no greatest or least value, and max_element would return an end iterator
    // that must not be dereferenced.
    if (column.empty()) continue;
    const double sum = std::accumulate(column.begin(), column.end(), 0.0);
    const double max = *std::max_element(column.begin(), column.end());
    const double min = *std::min_element(column.begin(), column.end());
    EXPECT_NEAR(sum, numberAt(property, "/sum").value_or(sum), 1e-6);
    EXPECT_NEAR(max, numberAt(property, "/max").value_or(max), 1e-6);
    EXPECT_NEAR(min, numberAt(property, "/min").value_or(min), 1e-6);
  }
}

TEST(SamplePlyFiles, HoldTheirKnownValues) {
  SKIP_WITHOUT_SAMPLES();
  forEachSample("ply/", [](const Path& file, const Facts& facts) {
    // Opens a stream of its own, so this trial leaves the later comparison to start from the
    // beginning of the file.
    const auto readsWhole = [&] {
      std::ifstream in(file.string(), std::ios::binary);
      PlyFile ply;
      return ply.OpenForReading(&in) && readsAllValues(ply);
    };
    const auto damaged = damageOf(facts);
    // A header may name unknown types and end early, so the damage may show only in the values.
    if (damaged == true) {
      EXPECT_FALSE(readsWhole());
    }
    // Where the facts say nothing about damage, a file that cannot be read to its end is passed
    // over. A file known to be undamaged goes on and fails below if it does not read.
    if (damaged == true || (!damaged && !readsWhole())) return;

    std::ifstream in(file.string(), std::ios::binary);
    PlyFile ply;
    ASSERT_TRUE(ply.OpenForReading(&in));
    if (!test::factAt(facts, "/elements")) return;
    const auto& elements = ply.GetHeader().elements;
    const auto expected = test::itemsAt(facts, "/elements");
    ASSERT_EQ(elements.size(), expected.size());
    // The elements share one stream, so they must be taken in this order.
    for (unsigned i = 0; i < elements.size(); ++i) expectElement(ply, elements[i], *expected[i]);
  });
}

}  // namespace
}  // namespace quiltmere
