#include <gtest/gtest.h>

#include "foundation/image/ImageFile.h"
#include "tests/faults/writes/FailingWrites.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 24;
constexpr int kChannels = 3;
constexpr int kQuality = 95;
/// What JPEG at this quality changes in a smooth picture.
constexpr int kTolerance = 3;

std::vector<std::uint8_t> gradient() {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth * kChannels; ++x) samples.push_back(x + 2 * y);
  }
  return samples;
}

void expectHoldsGradient(const Path& file) {
  const auto image = loadImage(file);
  ASSERT_TRUE(image) << "a save that succeeded left no picture";
  ASSERT_EQ(std::tie(image->width, image->height, image->channels),
            std::tie(kWidth, kHeight, kChannels));
  const auto expected = gradient();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NEAR(image->pixels[i], expected[i], kTolerance);
  }
}

TEST(FailingImageWrites, EachFormatReportsTheFailureOrSavesThePicture) {
  const std::vector<std::uint8_t> pixels = gradient();
  for (const char* name : {"a.ppm", "a.png", "a.jpg", "a.tif", "a.qlt"}) {
    SCOPED_TRACE(name);
    const auto attempts = test::failEachFileOperationInTurn([&](std::uint64_t n) {
      const test::TempFolder folder;
      const test::LogCapture log;
      const Path file = folder / name;
      bool saved = false;
      bool reached = false;
      {
        const test::FailingFileOperation failing(n);
        saved = saveImage(file, pixels.data(), kWidth, kHeight, kChannels, kQuality);
        reached = failing.Reached();
      }
      // Every operation of a local save is needed for the file to be whole.
      EXPECT_FALSE(reached && saved) << "the save met a failing operation and claimed success";
      if (saved) expectHoldsGradient(file);
      return reached;
    });
    // The failure reached the open, the write and the close at least.
    EXPECT_GT(attempts, 3U);
  }
}

}  // namespace
}  // namespace quiltmere
