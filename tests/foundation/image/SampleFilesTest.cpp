#include <fstream>
#include <map>
#include <numeric>

#include <gmock/gmock.h>

#include "foundation/image/ExifReader.h"
#include "foundation/image/ImageFile.h"
#include "foundation/ply/PlyFile.h"
#include "foundation/text/Text.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/TempFolder.h"

// Real files, against facts that other tools found in them.

namespace quiltmere {
namespace {

using test::Facts;
using test::forEachSample;
using test::numberAt;

void expectFact(const boost::optional<double>& value, const Facts& facts, const char* pointer) {
  const auto expected = numberAt(facts, pointer);
  EXPECT_EQ(value.has_value(), expected.has_value()) << pointer;
  EXPECT_NEAR(value.value_or(0), expected.value_or(0), 1e-7) << pointer;
}

int loadedChannels(const Path& file, const Facts& facts) {
  if (imageTypeFromExtension(file) == ImageType::Tiff) return 3;
  if (imageTypeFromExtension(file) == ImageType::Jpeg) return facts["components"].GetInt();
  const std::map<int, int> byColourType = {{0, 1}, {2, 3}, {3, 3}, {6, 4}};
  return byColourType.at(facts["png_color_type"].GetInt());
}

TEST(SamplePhotos, LoadAtTheirKnownSize) {
  SKIP_WITHOUT_SAMPLES();
  forEachSample("photos/", [](const Path& file, const Facts& facts) {
    test::LogCapture log;
    ImageHeader header;
    const bool hasPicture = facts.HasMember("width");
    ASSERT_EQ(readImageHeader(file, &header), hasPicture) << log.Text();
    const auto image = loadImage(file);
    if (facts["damaged"].GetBool() && !image) return;
    ASSERT_TRUE(hasPicture && image) << log.Text();

    EXPECT_EQ(image->width, facts["width"].GetInt());
    EXPECT_EQ(image->height, facts["height"].GetInt());
    EXPECT_EQ(image->channels, loadedChannels(file, facts));
    EXPECT_EQ(image->orientation, numberAt(facts, "/orientation").value_or(1));
    EXPECT_EQ(header.width, image->orientation >= 5 ? image->height : image->width);
  });
}

TEST(SamplePhotos, DamageCostsNoMoreThanItMust) {
  SKIP_WITHOUT_SAMPLES();
  const Path photos = test::samplesFolder() / "photos";
  const test::LogCapture log;
  EXPECT_TRUE(loadImage(photos / "invalid-exif.jpg"));
  EXPECT_TRUE(loadImage(photos / "truncated_jpeg.jpg"));
  EXPECT_THAT(log.Text(), testing::ContainsRegex("WARNING.*Premature end"));
}

TEST(SamplePhotos, GiveTheirKnownCameraAndPosition) {
  SKIP_WITHOUT_SAMPLES();
  forEachSample("photos/", [](const Path& file, const Facts& facts) {
    ExifReader exif;
    const bool opened = exif.Open(file);
    if (!facts.HasMember("make")) return;
    ASSERT_TRUE(opened);
    EXPECT_EQ(trimWhitespace(exif.GetMake().value()), facts["make"].GetString());
    EXPECT_EQ(trimWhitespace(exif.GetModel().value()), facts["model"].GetString());
    expectFact(exif.GetFocalLength(), facts, "/focal_length_mm");
    expectFact(exif.GetFocalLengthIn35mmFilm(), facts, "/focal_length_35mm");
    expectFact(exif.GetLatitude(), facts, "/gps/latitude");
    expectFact(exif.GetLongitude(), facts, "/gps/longitude");
    expectFact(exif.GetAltitude(), facts, "/gps/altitude");
  });
}

TEST(SamplePhotos, GiveTheirKnownAttitudeAndLens) {
  SKIP_WITHOUT_SAMPLES();
  ExifReader exif;
  const std::pair<const char*, Eigen::Vector3d> cases[] = {
      {"Bebop_2.jpg", Eigen::Vector3d::Zero()},
      {"sensefly.jpg", {19.5534, 2.25634 - 90, 10.2135}},
      {"hasselblad_l1d.jpg", {-127.1, 1, 0}},
      {"dji_fc6520.jpg", {91.9, 0, -1.4}},
      {"dji_phantom4.jpg", {51.7, -89.9, 0}}};
  for (const auto& [name, expected] : cases) {
    ASSERT_TRUE(exif.Open(test::samplesFolder() / "photos" / name));
    const Eigen::Vector3d angles = exif.GetYawPitchRoll().value_or(Eigen::Vector3d::Zero());
    EXPECT_LT((angles - expected).norm(), 1e-4) << name;
  }

  const Eigen::VectorXd lens{{3651.03, 2744.76, 1839.04, -0.267814, 0.113473, -0.0343462,
                              0.000569248, -0.000558253, 3654.47 / 3647.59, 0}};
  EXPECT_LT((exif.GetDewarpData().value() - lens).norm(), 1e-9);
  EXPECT_EQ(exif.GetImageWidth().value_or(0), 5472);
  EXPECT_EQ(exif.GetImageHeight().value_or(0), 3648);
}

void expectElement(PlyFile& ply, const PlyElement& element, const Facts& facts) {
  EXPECT_EQ(element.name, facts["name"].GetString());
  ASSERT_EQ(element.properties.size(), facts["properties"].Size());
  std::map<std::string, std::vector<double>> columns;
  std::vector<double> values;
  for (int item = 0; item < element.count; ++item) {
    for (const PlyProperty& property : element.properties) {
      ASSERT_TRUE(ply.ReadProperty(property, values));
      std::copy(values.begin(), values.end(), std::back_inserter(columns[property.name]));
    }
  }
  for (const Facts& property : facts["properties"].GetArray()) {
    const std::vector<double>& column = columns[property["name"].GetString()];
    ASSERT_EQ(column.size(), property["values"].GetUint());
    EXPECT_NEAR(std::accumulate(column.begin(), column.end(), 0.0), property["sum"].GetDouble(),
                1e-6);
    EXPECT_NEAR(*std::max_element(column.begin(), column.end()), property["max"].GetDouble(), 1e-6);
  }
}

TEST(SamplePlyFiles, HoldTheirKnownValues) {
  SKIP_WITHOUT_SAMPLES();
  forEachSample("ply/", [](const Path& file, const Facts& facts) {
    std::ifstream in(file.string(), std::ios::binary);
    PlyFile ply;
    ASSERT_TRUE(ply.OpenForReading(&in));
    const auto& elements = ply.GetHeader().elements;
    if (facts["damaged"].GetBool()) {
      // A header may name unknown types and end early, so the damage shows in the values.
      std::vector<double> values;
      EXPECT_FALSE(ply.ReadProperty(elements.at(0).properties.at(0), values));
      return;
    }

    ASSERT_EQ(elements.size(), facts["elements"].Size());
    for (unsigned i = 0; i < elements.size(); ++i) {
      expectElement(ply, elements[i], facts["elements"][i]);
    }
  });
}

}  // namespace
}  // namespace quiltmere
