#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/image/Orientation.h"
#include "foundation/platform/Path.h"

// Image files, whose format is chosen by the extension. Pixels are 8-bit samples, interleaved, in
// rows from the top down with nothing between them. Any thread may call these functions; a damaged
// file is a failure, never an exception.

namespace quiltmere {

enum class ImageType : std::int32_t {
  /// Binary .ppm, .pgm, .pbm and .pnm; 1 or 3 channels.
  Pnm = 0,
  /// Loads 1 to 4 channels; saves 1, 3 or 4.
  Png = 1,
  /// .jpg and .jpeg; loads 1, 3 or 4 (CMYK) channels; saves 1 or 3.
  Jpeg = 2,
  /// .tif and .tiff; loads as 3 channels; saves any number.
  Tiff = 3,
  /// .qlt, a JPEG stream inside the enciphered container; saves 3 channels.
  Container = 4,
  None = 5,
};

struct ImageHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t channels = 0;
};

/// The pixels of a file as they are stored, not yet turned upright.
struct DecodedImage : ImageHeader {
  std::unique_ptr<std::uint8_t[]> pixels;
  /// From 1 to 8; only JPEG files have another than upright.
  int orientation = kUpright;
};

/// The case of the extension does not matter.
ImageType imageTypeFromExtension(const Path& file);

/// A JPEG file whose data is damaged or ends early loads as far as it goes, with a warning.
std::optional<DecodedImage> loadImage(const Path& file);

/// Reads the size of the upright picture without decoding it. Only a container sets `channels`.
bool readImageHeader(const Path& file, ImageHeader* out);

/// The size of the picture as it is stored, for a caller that reads the file's metadata anyway:
/// the orientation in the metadata turns it upright only where `turnedByOrientation` says so.
struct StoredImageHeader : ImageHeader {
  bool turnedByOrientation = false;
};
bool readStoredImageHeader(const Path& file, StoredImageHeader* out);

/// True when the whole file was written and closed. `quality`, from 0 to 100, is that of JPEG files
/// and containers.
bool saveImage(const Path& file, const std::uint8_t* pixels, int width, int height, int channels,
               int quality);

}  // namespace quiltmere
