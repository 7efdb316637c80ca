/*
 * Loads colour pictures into rasters and samples them between pixels. Decoded samples become
 * pixels in place: three channels are used as they are, four are first weighed by their alpha into
 * an RGB raster. Only then is the result turned upright.
 */
#include "foundation/image/RgbImage.h"

#include <cmath>

#include "foundation/image/ImageFile.h"

namespace quiltmere {
namespace {

static_assert(sizeof(RgbPixel) == RgbImage::kChannels && sizeof(RgbaPixel) == RgbaImage::kChannels,
              "decoded samples are adopted as pixels without a copy");

constexpr float kOpaque = 255.0F;

/// The two pixels around a position along one axis.
struct Neighbours {
  // Needs a size of at least 1. With size 10, position 2.25 gives pixels 2 and 3 with fraction
  // 0.25, while position 12 is clamped to 9 and gives pixel 9 twice with fraction 0.
  Neighbours(double position, int size) {
    // Written so that NaN goes to the first pixel.
    position = position > 0.0 ? std::min(position, size - 1.0) : 0.0;
    first = static_cast<int>(position);
    second = std::min(first + 1, size - 1);
    fraction = position - first;
  }

  int first;
  int second;
  double fraction;
};

template <class Image, class Pixel>
Image adoptPixels(DecodedImage& image) {
  const std::shared_ptr<std::uint8_t[]> samples = std::move(image.pixels);
  // The pixel pointer shares ownership with the samples, so the memory is still freed as the bytes
  // it was allocated as, once the last raster lets go.
  return Image(image.width, image.height,
               std::shared_ptr<Pixel[]>(samples, reinterpret_cast<Pixel*>(samples.get())));
}

void turnUpright(RgbImage& image, int orientation) {
  constexpr int kHalfTurn = kFlipTopToBottom | kFlipLeftToRight;
  constexpr int kFlipsFromOrientation1[] = {0, kFlipLeftToRight, kHalfTurn, kFlipTopToBottom,
                                            0, kFlipLeftToRight, kHalfTurn, kFlipTopToBottom};
  // The table's flips apply after the transposition, so the order matters. Orientation 6 is
  // transposed and then mirrored left to right, which makes a quarter turn clockwise.
  if (swapsAxes(orientation)) image.Transpose(image);
  image.Flip(kFlipsFromOrientation1[orientation - kUpright]);
}

}  // namespace

RgbPixel RgbImage::SampleBilinear(double y, double x) const {
  if (IsEmpty()) return {};
  const Neighbours rows(y, height());
  const Neighbours columns(x, width());
  const RgbPixel* const above = Row(rows.first);
  const RgbPixel* const below = Row(rows.second);
  const double fy = rows.fraction;
  const double fx = columns.fraction;

  const auto blend = [&](std::uint8_t RgbPixel::*channel) {
    // The four weights add up to 1, so the sum stays within 0 to 255. With fy 0.5 and fx 0.25,
    // samples 100 and 200 above and 0 below give 37.5 + 25 = 62.5, rounded to 63.
    const double sum = above[columns.first].*channel * ((1 - fy) * (1 - fx)) +
                       above[columns.second].*channel * ((1 - fy) * fx) +
                       below[columns.first].*channel * (fy * (1 - fx)) +
                       below[columns.second].*channel * (fy * fx);
    return static_cast<std::uint8_t>(std::lround(sum));
  };
  return {blend(&RgbPixel::red), blend(&RgbPixel::green), blend(&RgbPixel::blue)};
}

void RgbaImage::ToRgb(RgbImage& out) const {
  out.Resize(width(), height());
  std::transform(pixels(), pixels() + pixelCount(), out.pixels(), [](const RgbaPixel& pixel) {
    const float opacity = pixel.alpha / kOpaque;
    const auto weigh = [=](std::uint8_t sample) {
      // The cast drops the fraction: sample 200 at alpha 128 gives 100.39, stored as 100. Alpha
      // 255 leaves samples unchanged.
      return static_cast<std::uint8_t>(sample * opacity);
    };
    return RgbPixel(weigh(pixel.red), weigh(pixel.green), weigh(pixel.blue));
  });
}

bool loadRgbImage(const Path& file, RgbImage& out) {
  auto image = loadImage(file);
  if (!image) return false;

  if (image->channels == RgbImage::kChannels) {
    out = adoptPixels<RgbImage, RgbPixel>(*image);
  } else if (image->channels == RgbaImage::kChannels) {
    adoptPixels<RgbaImage, RgbaPixel>(*image).ToRgb(out);
  } else {
    return false;
  }
  turnUpright(out, image->orientation);
  return true;
}

}  // namespace quiltmere
