/*
 * Reads and writes PNG files through libpng, with samples of one byte on both sides. The reader
 * checks the signature itself, reads the header, and for a full load asks for conversions before
 * it allocates and decodes. The writer sends rows to a stream through a callback. On both paths a
 * libpng error reaches `logPngError`, which jumps back to the `attempt` that is running; a caller
 * that only wants the size keeps libpng's messages out of the log.
 */
#include <csetjmp>
#include <iostream>
#include <new>

#include <png.h>

#include "foundation/Guard.h"
#include "foundation/image/Codec.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/OFStream.h"
#include "foundation/text/Log.h"

namespace quiltmere {
namespace {

constexpr int kSignatureBytes = 8;
constexpr int kSampleBits = 8;
constexpr double kScreenGamma = 2.2;
/// Deflate packs at most 1032 bytes into one, and a byte holds at most eight pixels.
constexpr std::uint64_t kMaxPixelsPerByte = 1032 * 8;

/// Runs calls of libpng; false when one of them failed. A failure leaves `calls` by a long jump, so
/// it must hold no object that has a destructor.
template <class Calls>
bool attempt(png_structp png, const Calls& calls) {
  // Zero on the direct call, and 1 when `logPngError` jumps back. The jump needs this frame alive,
  // so libpng calls that can fail belong inside `calls`.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  calls();
  return true;
}

/// Whether libpng's messages go to the log or nowhere. Left to itself, libpng writes them to the
/// standard error stream.
enum class Messages : std::uint8_t { kLogged, kSilent };

void logPngError(png_structp png, png_const_charp message) {
  if (*static_cast<const Messages*>(png_get_error_ptr(png)) == Messages::kLogged) {
    guarded([&] { logError("libpng: ", message); });
  }
  // libpng does not allow its error handler to return.
  png_longjmp(png, 1);
}

void logPngWarning(png_structp png, png_const_charp message) {
  if (*static_cast<const Messages*>(png_get_error_ptr(png)) == Messages::kLogged) {
    guarded([&] { logWarning("libpng: ", message); });
  }
}

class PngReader {
 public:
  explicit PngReader(Messages messages) : messages_(messages) {}
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }

  bool ReadHeader(const StdioFile& file) {
    png_byte signature[kSignatureBytes];
    // `info_` is null when either structure could not be created, so this one test covers both.
    if (!info_ || std::fread(signature, kSignatureBytes, 1, file.get()) != 1 ||
        png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
      return false;
    }
    return attempt(png_, [&] {
      png_init_io(png_, file.get());
      // Tells libpng that the signature is already consumed; it would otherwise look for it at
      // byte 8.
      png_set_sig_bytes(png_, kSignatureBytes);
      png_read_info(png_, info_);
    });
  }

  ImageHeader GetSize() const {
    return {static_cast<int>(png_get_image_width(png_, info_)),
            static_cast<int>(png_get_image_height(png_, info_)), png_get_channels(png_, info_)};
  }

  std::optional<DecodedImage> ReadPixels(std::uint64_t fileBytes) {
    // Comes before the size is taken, because it changes the channels: a palette picture counts 1
    // before it, and 3 or 4 after.
    if (!attempt(png_, [&] { AskForPlainSamples(); })) return std::nullopt;
    auto image = allocateImage(GetSize(), pixelLimit(fileBytes, kMaxPixelsPerByte));
    if (!image) return std::nullopt;

    // An interlaced picture is filled in several passes over its rows, so libpng gets all the row
    // pointers at once. The array lives outside the attempt, where a jump cannot skip its release.
    const std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[image->height]);
    if (!rows) {
      std::cerr << "PNG: out of memory\n";
      return std::nullopt;
    }
    for (int y = 0; y < image->height; ++y) rows[y] = image->pixels.get() + y * rowBytes(*image);
    const bool decoded = attempt(png_, [&] {
      png_read_image(png_, rows.get());
      png_read_end(png_, nullptr);
    });
    if (!decoded) return std::nullopt;
    return image;
  }

 private:
  /// Palettes become RGB, transparency an alpha channel, and every sample a byte.
  void AskForPlainSamples() {
    png_set_expand(png_);
    png_set_strip_16(png_);
    double fileGamma = 0;
    // A file gamma of 0.45455 times 2.2 is about 1 and changes next to nothing; a file that gives
    // no gamma is not corrected.
    if (png_get_gAMA(png_, info_, &fileGamma) != 0) png_set_gamma(png_, kScreenGamma, fileGamma);
    png_set_interlace_handling(png_);
    // Must follow the requests above: it applies them to `info_`, which `GetSize` reads.
    png_read_update_info(png_, info_);
  }

  // Before the structure, which keeps its address.
  Messages messages_;
  png_structp png_ =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages_, logPngError, logPngWarning);
  png_infop info_ = png_create_info_struct(png_);
};

std::optional<int> colourTypeFor(int channels) {
  if (channels == kGreyChannels) return PNG_COLOR_TYPE_GRAY;
  if (channels == kRgbChannels) return PNG_COLOR_TYPE_RGB;
  if (channels == kRgbaChannels) return PNG_COLOR_TYPE_RGB_ALPHA;
  return std::nullopt;
}

void writeToStream(png_structp png, png_bytep bytes, png_size_t count) {
  auto& out = *static_cast<std::ostream*>(png_get_io_ptr(png));
  // `png_error` does not return; it ends the attempt in `writePng`.
  if (!writeBytes(out, bytes, count)) png_error(png, "the file cannot be written");
}

// The stream is flushed when it is closed, where a failure is noticed too.
void flushNothing(png_structp) {}

bool writePng(std::ostream& out, const ImageView& image, int colourType) {
  Messages messages = Messages::kLogged;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages, logPngError, logPngWarning);
  png_infop info = png_create_info_struct(png);
  const auto write = [&] {
    png_set_write_fn(png, &out, writeToStream, flushNothing);
    png_set_IHDR(png, info, image.width, image.height, kSampleBits, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.Row(y));
    png_write_end(png, nullptr);
  };
  const bool written = info && attempt(png, write);
  // Runs after a failure too, and accepts structures that were never created.
  png_destroy_write_struct(&png, &info);
  return written;
}

}  // namespace

std::optional<DecodedImage> loadPng(const Path& file) {
  const StdioFile in = openForReading(file);
  if (!in) {
    logError(couldNotOpen(file));
    return std::nullopt;
  }
  PngReader reader(Messages::kLogged);
  auto image = reader.ReadHeader(in) ? reader.ReadPixels(fileSize(file).value_or(0)) : std::nullopt;
  if (!image) logError(couldNotDecode(file));
  return image;
}

bool readPngHeader(const Path& file, ImageHeader& out) {
  const StdioFile in = openForReading(file);
  PngReader reader(Messages::kSilent);
  if (!in || !reader.ReadHeader(in)) return false;
  // Sets only the width and height; `out.channels` keeps the caller's value.
  out.width = reader.GetSize().width;
  out.height = reader.GetSize().height;
  return true;
}

bool savePng(const Path& file, const ImageView& image, int /*quality*/) {
  OFStream out(file);
  if (!out) return fail(couldNotOpen(file));
  const auto colourType = colourTypeFor(image.channels);
  return colourType && writePng(out, image, *colourType) && out.Close();
}

}  // namespace quiltmere
