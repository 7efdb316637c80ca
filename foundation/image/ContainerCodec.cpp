/*
 * Stores a picture as a few fixed fields and a JPEG stream, all passed through an enciphering
 * filter. Loading and header reading share `readContainer`, which checks the version and then
 * hands the reader to a callback: one goes on to the stream, the other stops at the size. Saving
 * writes the same fields in the same order, so both sides must change together.
 */
#include <fstream>

#include "foundation/image/Codec.h"
#include "foundation/image/JpegEncoder.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/OFStream.h"
#include "foundation/text/Log.h"

// Inside the enciphered container: the version, width, height, channels and the length of the JPEG
// stream, 32 bits each, then that stream.

namespace quiltmere {
namespace {

constexpr std::int32_t kVersion = 1;
constexpr std::string_view kOpenFailed = "Open File Failed:";

/// Reads as far as the size of the picture, and leaves what follows to `readRest(reader, size)`.
template <class ReadRest>
bool readContainer(const Path& file, const ReadRest& readRest) {
  std::ifstream enciphered(file.string(), std::ios::binary);
  if (!enciphered) return fail(kOpenFailed, file);
  Filtering_IStream plain(enciphered);
  if (!plain.IsValid()) return false;

  BinaryReader reader(plain, fileSize(file).value_or(0));
  std::int32_t version = 0;
  if (!reader.Read(version)) return false;
  if (version != kVersion) return fail("version not matched,image version:", version);
  ImageHeader size;
  // The chain reads in file order and stops at the first failure, so `readRest` runs only with a
  // complete size.
  return reader.Read(size.width) && reader.Read(size.height) && reader.Read(size.channels) &&
         readRest(reader, size);
}

bool readStream(BinaryReader& reader, std::string& stream) {
  stream = reader.ReadText(reader.Read<std::uint32_t>());
  if (reader.Ok() && stream.empty()) {
    logWarning("jpg data len is zero");
    return false;
  }
  // Skipping one more byte has to fail, or data follows the stream. `Ok` is tested first, because
  // a stream that was cut short would fail the skip too.
  const bool endsWithFile = reader.Ok() && !reader.Skip(1);
  return endsWithFile || fail("jpg data len does not match the file");
}

}  // namespace

std::optional<DecodedImage> loadContainerImage(const Path& file) {
  ImageHeader size;
  std::string stream;
  const bool read = readContainer(file, [&](BinaryReader& reader, const ImageHeader& stored) {
    size = stored;
    return readStream(reader, stream);
  });
  return read ? decodeJpeg(stream, size) : std::nullopt;
}

bool readContainerImageHeader(const Path& file, ImageHeader& out) {
  return readContainer(file, [&](BinaryReader&, const ImageHeader& stored) {
    if (stored.width <= 0 || stored.height <= 0 || stored.channels <= 0) return false;
    // Reached only with positive sides and channels, so `out` keeps its old values on failure.
    out = stored;
    return true;
  });
}

bool saveContainerImage(const Path& file, const ImageView& image, int quality) {
  if (image.channels != kRgbChannels) return fail("only an RGB image can be saved as ", file);
  // Encoding comes before the file is opened, so a picture that cannot be encoded never touches
  // the target.
  const auto stream = EncodeJpeg(image.pixels, image.width, image.height, image.channels, quality);
  // The length is stored in 32 bits and could not describe a longer stream.
  if (!stream || stream->size() > std::numeric_limits<std::uint32_t>::max()) return false;

  OFStream enciphered(file);
  if (!enciphered) return fail(kOpenFailed, file);
  Filtering_OStream plain(enciphered);
  BinaryWriter writer(plain);
  for (const std::int32_t field : {kVersion, image.width, image.height, image.channels}) {
    writer.Write(field);
  }
  writer.Write(static_cast<std::uint32_t>(stream->size()));
  writer.WriteBytes(*stream);
  // Flushed from the inside out, since each layer passes its bytes to the next: writer, filter,
  // file.
  return writer.Flush() && plain.flush() && enciphered.Close();
}

}  // namespace quiltmere
