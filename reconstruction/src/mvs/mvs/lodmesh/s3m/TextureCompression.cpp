/*
 * Turns an RGB image into the DXT5 blocks of all its mip levels, largest first. compressDxt5
 * converts the pixels to BGRA, has convert make the plain mipmaps, cuts these into strips, has
 * convert compress each strip, and joins the results in order. An empty result from convert means
 * failure and ends the whole job.
 */
#include "mvs/lodmesh/s3m/TextureCompression.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <nvtt/nvtt.h>

#include "foundation/Parallel.h"
#include "foundation/text/Log.h"

// NVTT works on one thread. Blocks do not depend on each other, so it first makes the mipmaps
// without compressing them, and then compresses strips of them side by side.

namespace quiltmere::mvs {
namespace {

constexpr std::size_t kBytesPerPixel = 4;
/// A multiple of a block's four rows.
constexpr int kStripRows = 64;
/// NVTT counts bytes in an int.
constexpr std::size_t kMaxPixels = std::numeric_limits<int>::max() / kBytesPerPixel;

/// Rows of blue, green, red and alpha.
struct BgraView {
  // Borrowed, so the bytes must stay alive and unmoved for as long as the view is used.
  const char* pixels;
  int width;
  int height;
};

struct Level {
  int width;
  int height;
  std::string bytes;
};

// NVTT reports errors through this callback, so convert has to check ok after the run. Each run
// has a handler of its own, and parallel strips share no state.
struct FErrorHandler : nvtt::ErrorHandler {
  void error(nvtt::Error error) override {
    ok = fail("nvtt::compress() failed with error:", nvtt::errorString(error));
  }

  bool ok = true;
};

struct FOutputHandler : nvtt::OutputHandler {
  void beginImage(int size, int width, int height, int, int, int) override {
    // Starts a new level, to which the writeData calls that follow append; one level may arrive in
    // several pieces.
    levels.push_back({width, height, {}});
    levels.back().bytes.reserve(size);
  }

  bool writeData(const void* data, int size) override {
    levels.back().bytes.append(static_cast<const char*>(data), size);
    return true;
  }

  std::vector<Level> levels;
};

/// Levels 0 to `highestLevel` in the given format; none after a failure.
std::vector<Level> convert(const BgraView& picture, nvtt::Format format, int highestLevel) {
  nvtt::InputOptions inputOptions;
  inputOptions.setTextureLayout(nvtt::TextureType_2D, picture.width, picture.height);
  // Mipmaps are made in the first pass only; strips come with level 0 and are compressed as they
  // are.
  inputOptions.setMipmapGeneration(highestLevel > 0, highestLevel);
  inputOptions.setMipmapData(picture.pixels, picture.width, picture.height);
  // Equal input and output gamma of 1 makes the mipmap filter average the stored values without
  // conversion.
  inputOptions.setGamma(1, 1);
  inputOptions.setWrapMode(nvtt::WrapMode_Mirror);
  inputOptions.setFormat(nvtt::InputFormat_BGRA_8UB);

  nvtt::CompressionOptions compressionOptions;
  compressionOptions.setQuality(nvtt::Quality_Highest);
  compressionOptions.setFormat(format);
  compressionOptions.setColorWeights(1, 1, 1, 1);

  FOutputHandler outputHandler;
  FErrorHandler errorHandler;
  nvtt::OutputOptions outputOptions;
  outputOptions.setOutputHeader(false);
  outputOptions.setOutputHandler(&outputHandler);
  outputOptions.setErrorHandler(&errorHandler);

  nvtt::Compressor compressor;
  compressor.enableCudaAcceleration(false);
  if (!compressor.process(inputOptions, compressionOptions, outputOptions) || !errorHandler.ok)
    return {};
  return std::move(outputHandler.levels);
}

std::string toBgra(const RgbImage& image) {
  constexpr char kOpaque = '\xFF';
  // Filled with the opaque value from the start, so the loop sets three bytes of each pixel and
  // leaves alpha alone.
  std::string bgra(image.pixelCount() * kBytesPerPixel, kOpaque);
  const auto convertPixel = [&](std::size_t i) {
    const RgbPixel& pixel = image.pixels()[i];
    char* target = &bgra[i * kBytesPerPixel];
    target[0] = static_cast<char>(pixel.blue);
    target[1] = static_cast<char>(pixel.green);
    target[2] = static_cast<char>(pixel.red);
  };
  parallelFor(image.pixelCount(), convertPixel, std::size_t{kStripRows} * image.width());
  return bgra;
}

// A level of 100 rows gives strips of 64 and 36. As strips start at multiples of 64, their blocks
// of four rows fall exactly where those of the whole level would, and only the last strip of a
// level can end in a partial block.
std::vector<BgraView> cutIntoStrips(const std::vector<Level>& levels) {
  std::vector<BgraView> strips;
  for (const Level& level : levels) {
    for (int row = 0; row < level.height; row += kStripRows) {
      strips.push_back({&level.bytes[kBytesPerPixel * row * level.width], level.width,
                        std::min(kStripRows, level.height - row)});
    }
  }
  return strips;
}

}  // namespace

// Counts how often both sides can be halved without a remainder. The OR of the sides is even only
// if both are: 1024 x 768 gives 1792, which halves 8 times to 7, so the last level is 4 x 3. An
// odd side gives 0.
std::uint32_t highestMipLevel(const RgbImage& image) {
  std::uint32_t level = 0;
  for (int sides = image.width() | image.height(); sides > 0 && sides % 2 == 0; sides /= 2) ++level;
  return level;
}

std::optional<std::string> compressDxt5(const RgbImage& image) {
  if (image.IsEmpty() || image.pixelCount() > kMaxPixels) return std::nullopt;
  // The temporary from toBgra lives until the end of this statement, so the view stays good while
  // convert runs.
  const std::vector<Level> mipmaps = convert({toBgra(image).data(), image.width(), image.height()},
                                             nvtt::Format_RGBA, highestMipLevel(image));
  if (mipmaps.empty()) return std::nullopt;

  // The strips point into mipmaps, which must therefore stay untouched until the compression is
  // done.
  const std::vector<BgraView> strips = cutIntoStrips(mipmaps);
  // Each task fills its own slot, so no lock is needed and the order of the strips survives
  // whatever order they finish in.
  std::vector<std::vector<Level>> compressed(strips.size());
  parallelFor(strips.size(),
              [&](std::size_t i) { compressed[i] = convert(strips[i], nvtt::Format_DXT5, 0); });

  std::string blocks;
  for (const std::vector<Level>& strip : compressed) {
    // A single failed strip would shift all blocks after it, so the whole texture is given up.
    if (strip.empty()) return std::nullopt;
    blocks += strip.front().bytes;
  }
  return blocks;
}

}  // namespace quiltmere::mvs
