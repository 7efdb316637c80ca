/*
 * Checks how Raster shares, resizes, turns and cuts its pixels, and how the RGB and RGBA images
 * sample and convert theirs. The Raster tests fill their pixels with 1, 2, 3 and so on, so that a
 * value tells where its pixel came from. Several of them depend on ownership of the buffer: copies
 * share it, and a resize keeps it only for a sole owner.
 */
#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

#include <gmock/gmock.h>

#include "foundation/image/RgbImage.h"

namespace quiltmere {
namespace {

using testing::Each;
using testing::ElementsAre;

/// Pixels that count from 1, row by row.
Raster<int> counting(int width, int height) {
  Raster<int> raster(width, height);
  std::iota(raster.pixels(), raster.pixels() + raster.pixelCount(), 1);
  return raster;
}

std::vector<int> valuesOf(const Raster<int>& raster) {
  return {raster.pixels(), raster.pixels() + raster.pixelCount()};
}

TEST(Raster, CopiesSharePixelsAndSelfAssignmentChangesNothing) {
  Raster<int> original = counting(3, 1);
  const Raster<int>& itself = original;
  original = itself;
  EXPECT_THAT(valuesOf(original), ElementsAre(1, 2, 3));

  const Raster<int> copy = original;
  // The flip changes the shared pixels in place, so the copy sees it. Release gives up only the
  // original's hold on them.
  original.Flip(kFlipLeftToRight);
  original.Release();
  EXPECT_THAT(valuesOf(copy), ElementsAre(3, 2, 1));
}

TEST(Raster, ResizeKeepsOnlyPixelsThatItOwnsAlone) {
  Raster<int> raster = counting(2, 1);
  raster.Resize(1, 2);
  EXPECT_EQ(raster.width(), 1);
  EXPECT_THAT(valuesOf(raster), ElementsAre(1, 2));

  const Raster<int> sharer = raster;
  // With a second owner the resize takes new pixels set to 0, and the sharer keeps the old ones.
  raster.Resize(2, 1);
  EXPECT_THAT(valuesOf(raster), Each(0));
  EXPECT_THAT(valuesOf(sharer), ElementsAre(1, 2));

  int foreign[] = {7, 8};
  raster.Reset(foreign, 2, 1, false);
  EXPECT_EQ(raster.pixels(), foreign);
  // Even at an unchanged size, memory that the raster does not own is replaced by zeroed pixels.
  raster.Resize(2, 1);
  EXPECT_THAT(valuesOf(raster), Each(0));
}

TEST(Raster, TransposesAndFlipsAcrossSeveralThreadsRows) {
  const Raster<int> source = counting(131, 201);
  Raster<int> turned(131, 201);
  const int* const buffer = turned.pixels();
  source.Transpose(turned);
  // Transposing moves source(x, y) to (y, x), and the two flips then move it to (200 - y, 130 -
  // x).
  turned.Flip(kFlipTopToBottom | kFlipLeftToRight);

  EXPECT_EQ(turned.pixels(), buffer);
  ASSERT_EQ(turned.width(), 201);
  for (int y = 0; y < 201; ++y) {
    for (int x = 0; x < 131; ++x) ASSERT_EQ(turned(200 - y, 130 - x), source(x, y));
  }
}

TEST(Raster, SubImageMayTouchTheEdgeButNotCrossIt) {
  const Raster<int> raster = counting(3, 3);
  EXPECT_THAT(valuesOf(raster.SubImage(1, 1, 2, 2)), ElementsAre(5, 6, 8, 9));
  // In the last case 1 + INT_MAX does not fit an int, so the edge cannot be checked with a plain
  // int sum.
  const int outside[][4] = {{1, 1, 3, 2}, {1, 1, 2, 3}, {-1, 0, 1, 1}, {1, 0, INT_MAX, 1}};
  for (const auto& [x, y, width, height] : outside) {
    EXPECT_TRUE(raster.SubImage(x, y, width, height).IsEmpty());
  }
}

TEST(RgbImage, SamplesRowFirstAndClampsToTheEdge) {
  RgbImage image(2, 2, true, {0, 0, 9});
  image(1, 0).red = image(1, 1).red = 255;
  image(0, 1).green = image(1, 1).green = 100;

  // The row comes first: row 0.25 gives green 25, and column 0.5 gives red 127.5, rounded to 128.
  EXPECT_EQ(image.SampleBilinear(0.25, 0.5), RgbPixel(128, 25, 9));
  EXPECT_EQ(image.SampleBilinear(7, -3), RgbPixel(0, 100, 9));
  // NaN counts as 0, and infinity is clamped to the last column.
  EXPECT_EQ(image.SampleBilinear(NAN, INFINITY), RgbPixel(255, 0, 9));
  EXPECT_EQ(RgbImage().SampleBilinear(0, 0), RgbPixel());
}

TEST(RgbaImage, WeighsColoursByAlpha) {
  RgbaPixel pixels[] = {{200, 100, 50, 128}, {200, 100, 50, 255}, {200, 100, 50, 0}};
  RgbImage rgb;
  // At alpha 128, 200 * 128 / 255 is 100.4, which becomes 100.
  RgbaImage(3, 1, pixels, false).ToRgb(rgb);
  EXPECT_EQ(rgb(0, 0), RgbPixel(100, 50, 25));
  EXPECT_EQ(rgb(1, 0), RgbPixel(200, 100, 50));
  EXPECT_EQ(rgb(2, 0), RgbPixel());
}

}  // namespace
}  // namespace quiltmere
