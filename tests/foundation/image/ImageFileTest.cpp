#include <random>

#include <gmock/gmock.h>

#include "foundation/image/ImageFile.h"
#include "foundation/image/JpegEncoder.h"
#include "foundation/image/RgbImage.h"
#include "foundation/storage/Container.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;

constexpr int kWidth = 37;
constexpr int kHeight = 21;
constexpr const char* kEveryFormat[] = {"a.ppm", "a.png", "a.jpg", "a.tif", "a.qlt"};

/// A smooth picture that differs along both axes and between channels.
std::vector<std::uint8_t> gradient(int channels) {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int channel = 0; channel < channels; ++channel) {
        samples.push_back(x + 3 * y + 40 * channel);
      }
    }
  }
  return samples;
}

std::string int32s(const std::vector<std::int32_t>& values) {
  return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(std::int32_t)};
}

class ImageFile : public testing::Test {
 protected:
  bool Save(const Path& name, int channels = 3) {
    return saveImage(folder_ / name, gradient(channels).data(), kWidth, kHeight, channels, 95);
  }

  std::optional<DecodedImage> LoadBytes(const Path& name, const std::string& bytes) {
    test::writeBytes(folder_ / name, bytes);
    return loadImage(folder_ / name);
  }

  test::TempFolder folder_;
  test::LogCapture log_;
};

TEST_F(ImageFile, LoadsWhatItSaved) {
  const struct {
    const char* name;
    int channels, tolerance;
  } cases[] = {{"a.pgm", 1, 0}, {"a.pnm", 3, 0},  {"a.png", 1, 0},
               {"a.Png", 3, 0}, {"a.png", 4, 0},  {"a.TIFF", 3, 0},
               {"a.JPG", 1, 3}, {"a.jpeg", 3, 3}, {"照片.b.qlt", 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Save(c.name, c.channels));
    ImageHeader header;
    ASSERT_TRUE(readImageHeader(folder_ / c.name, &header));
    EXPECT_EQ(std::pair(header.width, header.height), std::pair(kWidth, kHeight));

    const auto image = loadImage(folder_ / c.name);
    ASSERT_TRUE(image);
    ASSERT_EQ(std::tie(image->width, image->height, image->channels),
              std::tie(kWidth, kHeight, c.channels));
    const auto expected = gradient(c.channels);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_NEAR(image->pixels[i], expected[i], c.tolerance);
    }
  }
  EXPECT_EQ(log_.Text(), "");
}

TEST_F(ImageFile, AGreyTiffLoadsUprightAsColour) {
  ASSERT_TRUE(Save("a.tif", 1));
  RgbImage image;
  ASSERT_TRUE(loadRgbImage(folder_ / "a.tif", image));
  EXPECT_EQ(image(5, 2), RgbPixel(11, 11, 11));
}

TEST_F(ImageFile, RefusesWhatAFormatCannotHold) {
  for (const char* name : {"a.jpg", "a.ppm", "a.qlt"}) EXPECT_FALSE(Save(name, 4)) << name;
  EXPECT_THAT(log_.Take(), HasSubstr("Error: Unsupported number of channels in file"));
  EXPECT_FALSE(Save("a.png", 2));
  EXPECT_FALSE(Save("a.bmp"));
  EXPECT_FALSE(Save("png"));
  EXPECT_FALSE(EncodeJpeg(RgbImage(70000, 1), 80));
  EXPECT_THAT(log_.Take(), HasSubstr("65500"));

  RgbImage rgb;
  ASSERT_TRUE(Save("grey.png", 1));
  EXPECT_FALSE(loadRgbImage(folder_ / "grey.png", rgb));
}

TEST_F(ImageFile, NamesAFileThatDoesNotOpen) {
  for (const char* name : kEveryFormat) {
    const Path missing = Path("missing") / name;
    EXPECT_FALSE(Save(missing));
    EXPECT_THAT(log_.Take(), HasSubstr(missing.string()));
    EXPECT_FALSE(loadImage(folder_ / missing));
    EXPECT_THAT(log_.Take(), HasSubstr(missing.string()));
  }
}

TEST_F(ImageFile, NamesAPictureThatDoesNotDecode) {
  for (const char* name : {"a.ppm", "a.png", "a.jpg", "a.tif"}) {
    ASSERT_TRUE(Save(name));
    const std::string sound = test::readBytes(folder_ / name);
    EXPECT_FALSE(LoadBytes(name, sound.substr(0, sound.size() / 2))) << name;
    EXPECT_THAT(log_.Take(), testing::ContainsRegex("ERROR.*" + (folder_ / name).string()));
  }
  // Only the start and end markers, and tables without an image.
  EXPECT_FALSE(LoadBytes("a.jpg", "\xff\xd8\xff\xd9"));
  EXPECT_THAT(log_.Take(), testing::ContainsRegex("ERROR.*" + (folder_ / "a.jpg").string()));
  // libpng's own text, which it would write to the standard error stream, goes to the log.
  ASSERT_TRUE(Save("a.png"));
  EXPECT_FALSE(LoadBytes("a.png", test::readBytes(folder_ / "a.png").substr(0, 40)));
  EXPECT_THAT(log_.Take(), testing::ContainsRegex("ERROR.*libpng"));
}

TEST_F(ImageFile, FailsWhenOnlyTheLastByteFindsNoRoom) {
  for (const char* name : kEveryFormat) {
    ASSERT_TRUE(Save(name));
    const test::FileSizeLimit limit(test::readBytes(folder_ / name).size() - 1);
    EXPECT_FALSE(Save(name)) << name;
  }
}

TEST_F(ImageFile, EncodesAJpegLargerThanItsBuffer) {
  RgbImage noise(300, 300);
  std::mt19937 random(1);
  std::generate_n(noise.pixels(), noise.pixelCount(), [&] {
    const auto grey = static_cast<std::uint8_t>(random());
    return RgbPixel(grey, grey, grey);
  });
  const auto image = LoadBytes("a.jpg", EncodeJpeg(noise, 100).value());
  ASSERT_TRUE(image);
  for (int i = 0; i < 300 * 300 * 3; ++i) ASSERT_NEAR(image->pixels[i], noise.bytes()[i], 3);
}

TEST_F(ImageFile, ReadsOnlySoundBinaryPnm) {
  const auto image = LoadBytes("a.pgm", "P5 # remark\n2 1 255\n\nb");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->pixels[0], '\n');

  for (const char* bad : {"P3 1 1 255\n1 2 3", "P5 1 1 65535\nab", "P5 2 1 255\na", "P5 1 1 # open",
                          "P5 65536 65536 255\nab", "P5 4294967297 1 255\nab", "P5 -1 1 255\na"}) {
    EXPECT_FALSE(LoadBytes("a.pgm", bad)) << bad;
  }
}

TEST_F(ImageFile, RefusesAContainerThatDisagreesWithItself) {
  ASSERT_TRUE(Save("a.qlt"));
  const std::string plain = decipher(test::readBytes(folder_ / "a.qlt")).value();
  const std::string jpeg = plain.substr(20);
  const int length = static_cast<int>(jpeg.size());
  ASSERT_EQ(plain.substr(0, 22), int32s({1, kWidth, kHeight, 3, length}) + "\xFF\xD8");

  const std::pair<std::string, const char*> cases[] = {
      {int32s({2, kWidth, kHeight, 3, length}) + jpeg, "version not matched,image version:2"},
      {int32s({1, kWidth, kHeight, 3, 0}), "jpg data len is zero"},
      {int32s({1, kWidth, kHeight, 3, -1}) + jpeg, "does not match the file"},
      {int32s({1, kWidth, kHeight, 3, length - 1}) + jpeg, "does not match the file"},
      {int32s({1, kWidth, kHeight - 1, 3, length}) + jpeg, "does not match the image header"},
      {int32s({1, kWidth, kHeight, 1, length}) + jpeg, "does not match the image header"},
      {int32s({1, kWidth, kHeight, 3, length - 9}) + jpeg.substr(0, length - 9), "Premature end"},
      {int32s({1, kWidth, kHeight, 3, 4}) + "junk", "Error JPG: Failed to decompress."}};
  for (const auto& [content, message] : cases) {
    EXPECT_FALSE(LoadBytes("a.qlt", encipher(content).value())) << message;
    EXPECT_THAT(log_.Take(), HasSubstr(message));
  }
}

TEST_F(ImageFile, RefusesASizeThatTheDataCannotFill) {
  std::string jpeg = EncodeJpeg(RgbImage(8, 8), 80).value();
  constexpr int kSizeInFrameHeader = 5;
  jpeg.replace(jpeg.find("\xFF\xC0") + kSizeInFrameHeader, 4, "\xF0\x00\xF0\x00"s);
  EXPECT_FALSE(LoadBytes("a.jpg", jpeg));
  EXPECT_THAT(log_.Text(), HasSubstr("61440 x 61440"));
}

TEST_F(ImageFile, SurvivesDamageAnywhere) {
  std::mt19937 random(1);
  for (const char* name : kEveryFormat) {
    ASSERT_TRUE(Save(name));
    const std::string sound = test::readBytes(folder_ / name);
    EXPECT_FALSE(LoadBytes(name, sound.substr(0, 60))) << name;
    for (int round = 0; round < 100; ++round) {
      std::string damaged = sound;
      for (int hit = 0; hit < 4; ++hit) damaged[random() % sound.size()] = random() % 256;
      LoadBytes(name, damaged);
    }
  }
}

}  // namespace
}  // namespace quiltmere
