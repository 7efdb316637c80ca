/*
 * Chooses a codec by the file's extension and forwards loading, header reading and saving to it.
 * `findCodec` turns the extension into an `ImageType` that indexes `kCodecs`, so an unknown
 * extension fails before a codec runs. Codec calls go through `guarded`, which keeps their
 * exceptions from the caller.
 */
#include "foundation/image/ImageFile.h"

#include "foundation/Guard.h"
#include "foundation/image/Codec.h"

namespace quiltmere {
namespace {

struct Codec {
  std::optional<DecodedImage> (*load)(const Path&);
  bool (*readHeader)(const Path&, ImageHeader&);
  bool (*save)(const Path&, const ImageView&, int quality);
};

/// In the order of `ImageType`.
constexpr Codec kCodecs[] = {
    {loadPnm, readPnmHeader, savePnm},
    {loadPng, readPngHeader, savePng},
    {loadJpeg, readJpegHeader, saveJpeg},
    {loadTiff, readTiffHeader, saveTiff},
    {loadContainerImage, readContainerImageHeader, saveContainerImage},
};

// Keys are in lower case and include the dot, to match what `lowerCaseExtension` is compared with.
constexpr std::pair<std::string_view, ImageType> kExtensions[] = {
    {".ppm", ImageType::Pnm},       {".pgm", ImageType::Pnm},  {".pbm", ImageType::Pnm},
    {".pnm", ImageType::Pnm},       {".png", ImageType::Png},  {".jpg", ImageType::Jpeg},
    {".jpeg", ImageType::Jpeg},     {".tif", ImageType::Tiff}, {".tiff", ImageType::Tiff},
    {".qlt", ImageType::Container},
};

const Codec* findCodec(const Path& file) {
  const ImageType type = imageTypeFromExtension(file);
  // The enum value is the index: ".png" gives 1, the second row. `None` is 5, one past the last
  // row, so it must be caught first.
  return type == ImageType::None ? nullptr : &kCodecs[static_cast<int>(type)];
}

}  // namespace

ImageType imageTypeFromExtension(const Path& file) {
  const std::string extension = lowerCaseExtension(file);
  for (const auto& [known, type] : kExtensions) {
    if (extension == known) return type;
  }
  return ImageType::None;
}

std::optional<DecodedImage> loadImage(const Path& file) {
  const Codec* const codec = findCodec(file);
  if (!codec) return std::nullopt;
  return guarded([&] { return codec->load(file); });
}

bool readImageHeader(const Path& file, ImageHeader* out) {
  const Codec* const codec = findCodec(file);
  return codec && guarded([&] { return codec->readHeader(file, *out); });
}

bool readStoredImageHeader(const Path& file, StoredImageHeader* out) {
  out->turnedByOrientation = imageTypeFromExtension(file) == ImageType::Jpeg;
  // `readJpegHeader` gives the upright size, so a JPEG needs the other reader here: a photo stored
  // as 4000 x 3000 with a quarter turn would otherwise come out as 3000 x 4000.
  if (!out->turnedByOrientation) return readImageHeader(file, out);
  return guarded([&] { return readJpegStoredHeader(file, *out); });
}

bool saveImage(const Path& file, const std::uint8_t* pixels, int width, int height, int channels,
               int quality) {
  const Codec* const codec = findCodec(file);
  const ImageView image{{width, height, channels}, pixels};
  // Tested from left to right, so a codec gets only non-null pixels and positive dimensions.
  return codec && !image.IsEmpty() && guarded([&] { return codec->save(file, image, quality); });
}

}  // namespace quiltmere
