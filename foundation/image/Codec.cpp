#include "foundation/image/Codec.h"

#include <algorithm>

#include "foundation/text/Log.h"

namespace quiltmere {

std::uint64_t pixelLimit(std::uint64_t fileBytes, std::uint64_t maxPixelsPerByte) {
  // A blank picture can beat any ratio, and one of this size does no harm.
  constexpr std::uint64_t kAlwaysAllowed = 4096 * 4096;
  return std::max(kAlwaysAllowed, fileBytes * maxPixelsPerByte);
}

std::optional<DecodedImage> allocateImage(const ImageHeader& size, std::uint64_t maxPixels) {
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  if (static_cast<std::uint64_t>(size.width) * size.height > maxPixels) {
    logError("image data is too short for its size: ", size.width, " x ", size.height);
    return std::nullopt;
  }
  return DecodedImage{size, std::unique_ptr<std::uint8_t[]>(new std::uint8_t[imageBytes(size)])};
}

// The mode "e" keeps child programs from inheriting the file.
StdioFile openForReading(const Path& file) { return StdioFile(std::fopen(file.c_str(), "rbe")); }

bool writeBytes(std::ostream& out, const void* bytes, std::size_t count) {
  return static_cast<bool>(
      out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count)));
}

std::string couldNotOpen(const Path& file) {
  return concat("Couldn't open ", file, " fopen returned 0");
}

std::string couldNotDecode(const Path& file) { return concat("read image Failed: ", file); }

}  // namespace quiltmere
