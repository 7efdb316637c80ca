/*
 * Reads and writes binary grey and RGB pictures: a short text header, then one byte per sample.
 * Loading parses the header, holds the size it claims against the size of the file, and reads the
 * samples in one go, each step starting where the last left the stream. Asking for the size alone
 * stops after the header.
 */
#include <iostream>

#include "foundation/image/Codec.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/OFStream.h"
#include "foundation/text/Log.h"

namespace quiltmere {
namespace {

constexpr int kGreyMagic = 5;
constexpr int kRgbMagic = 6;
constexpr int kMaxSample = 255;
constexpr std::size_t kMaxDigits = 255;
constexpr std::string_view kWhitespace = " \t\n\v\f\r";

void skipComment(std::FILE* in) {
  int next = 0;
  while (next != '\n' && next != EOF) next = std::fgetc(in);
}

/// Reads a number and the one white-space byte that ends it.
std::optional<int> readNumber(std::FILE* in) {
  std::string digits;
  for (int next = std::fgetc(in); next != EOF; next = std::fgetc(in)) {
    const auto byte = static_cast<char>(next);
    if (kWhitespace.find(byte) != std::string_view::npos) {
      if (!digits.empty()) return parseNumber<int>(digits);
    } else if (byte == '#') {
      skipComment(in);
    } else if (byte >= '0' && byte <= '9' && digits.size() < kMaxDigits) {
      digits += byte;
    } else {
      // A stray byte or a digit beyond kMaxDigits fails the number, as does a file that ends
      // before the closing white space.
      break;
    }
  }
  return std::nullopt;
}

std::optional<ImageHeader> readHeader(std::FILE* in) {
  int magic = 0;
  // Nine digits at most keep the value within an int.
  if (std::fscanf(in, "P%9d", &magic) != 1 || (magic != kGreyMagic && magic != kRgbMagic)) {
    return std::nullopt;
  }
  const auto width = readNumber(in);
  const auto height = readNumber(in);
  // Has to come last: it takes just one white-space byte after the number, so the stream then
  // stands at the first sample, even if that sample is 10 or 32.
  const auto maxSample = readNumber(in);
  if (!width || !height || !maxSample || *maxSample > kMaxSample) return std::nullopt;
  return ImageHeader{*width, *height, magic == kGreyMagic ? kGreyChannels : kRgbChannels};
}

std::optional<DecodedImage> readPixels(std::FILE* in, std::uint64_t fileBytes) {
  const auto size = readHeader(in);
  // Checked before allocating, so a tiny file that claims 50000 x 50000 pixels costs no memory.
  if (!size || imageBytes(*size) > fileBytes) return std::nullopt;

  auto image = allocateImage(*size, fileBytes);
  // Read as one item, so a file that ends early gives 0 and no half-filled picture gets out.
  if (!image || std::fread(image->pixels.get(), imageBytes(*size), 1, in) != 1) {
    return std::nullopt;
  }
  return image;
}

}  // namespace

std::optional<DecodedImage> loadPnm(const Path& file) {
  const StdioFile in = openForReading(file);
  if (!in) {
    logError(couldNotOpen(file));
    return std::nullopt;
  }
  auto image = readPixels(in.get(), fileSize(file).value_or(0));
  if (!image) logError(couldNotDecode(file));
  return image;
}

bool readPnmHeader(const Path& file, ImageHeader& out) {
  const StdioFile in = openForReading(file);
  const auto size = in ? readHeader(in.get()) : std::nullopt;
  if (!size) return false;
  out.width = size->width;
  out.height = size->height;
  return true;
}

bool savePnm(const Path& file, const ImageView& image, int /*quality*/) {
  OFStream out(file);
  if (!out) {
    std::cerr << "Error: " + couldNotOpen(file);
    return false;
  }
  if (image.channels != kGreyChannels && image.channels != kRgbChannels) return false;

  // An RGB picture of 640 by 480 starts with P6, then 640 480, then 255, each on its own line.
  const std::string header = concat('P', image.channels == kGreyChannels ? kGreyMagic : kRgbMagic,
                                    '\n', image.width, ' ', image.height, ' ', kMaxSample, '\n');
  return writeBytes(out, header.data(), header.size()) &&
         writeBytes(out, image.pixels, imageBytes(image)) && out.Close();
}

}  // namespace quiltmere
