/*
 * Compresses a picture to DXT5 in a single NVTT call and returns the bare blocks of its mipmap
 * levels one after another. The pixels are first rearranged for NVTT, then the number of levels is
 * derived from the sides, and a collector gathers the output. S3MWriterTest compares the result
 * byte for byte with compressDxt5, after warmUpNvtt has run.
 */
#include "tests/mvs/webtiles/PlainDxt5.h"

#include <stdexcept>

#include <nvtt/nvtt.h>

namespace quiltmere::test {
namespace {

struct Collector : nvtt::OutputHandler {
  void beginImage(int, int, int, int, int, int) override {}
  bool writeData(const void* data, int size) override {
    bytes.append(static_cast<const char*>(data), size);
    return true;
  }

  std::string bytes;
};

// Counts how often a side can be halved without a remainder. The test for side > 0 ends the loop
// for 0, which would otherwise divide for ever.
int trailingZeros(int side) {
  int count = 0;
  for (; side > 0 && side % 2 == 0; side /= 2) ++count;
  return count;
}

}  // namespace

std::string plainDxt5(const RgbImage& image) {
  std::string bgra;
  for (std::size_t i = 0; i < image.pixelCount(); ++i) {
    const RgbPixel& pixel = image.pixels()[i];
    bgra += {static_cast<char>(pixel.blue), static_cast<char>(pixel.green),
             static_cast<char>(pixel.red), '\xFF'};
  }
  // Both sides must stay whole at every level: 300 halves twice and 200 three times, so the levels
  // end at 2, with 75 by 50.
  const int highest = std::min(trailingZeros(image.width()), trailingZeros(image.height()));
  nvtt::InputOptions input;
  input.setTextureLayout(nvtt::TextureType_2D, image.width(), image.height());
  input.setMipmapGeneration(true, highest);
  input.setMipmapData(bgra.data(), image.width(), image.height());
  input.setGamma(1, 1);
  input.setWrapMode(nvtt::WrapMode_Mirror);
  input.setFormat(nvtt::InputFormat_BGRA_8UB);
  nvtt::CompressionOptions compression;
  compression.setQuality(nvtt::Quality_Highest);
  compression.setFormat(nvtt::Format_DXT5);
  compression.setColorWeights(1, 1, 1, 1);
  Collector collector;
  nvtt::OutputOptions output;
  output.setOutputHeader(false);
  output.setOutputHandler(&collector);
  nvtt::Compressor compressor;
  // Keeps the work on the processor, so that the bytes do not depend on the graphics card.
  compressor.enableCudaAcceleration(false);
  if (!compressor.process(input, compression, output)) throw std::runtime_error("NVTT failed");
  return collector.bytes;
}

void warmUpNvtt() {
  constexpr int kSide = 8;
  RgbImage image(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) image(x, y) = {static_cast<std::uint8_t>(32 * x), 0, 200};
  }
  plainDxt5(image);
}

}  // namespace quiltmere::test
