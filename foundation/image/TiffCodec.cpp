#include <cstdarg>
#include <limits>
#include <vector>

#include <tiffio.h>

#include "foundation/Guard.h"
#include "foundation/image/Codec.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/OFStream.h"

namespace quiltmere {
namespace {

constexpr int kSampleBits = 8;
constexpr int kRowsPerStrip = 16;
constexpr std::size_t kMessageBytes = 1024;
/// Above what deflate, LZW and JPEG reach on a blank picture of whole bytes.
constexpr std::uint64_t kMaxPixelsPerByte = 2048;
/// Four samples of 16 bits.
constexpr std::uint64_t kMaxBytesPerPixel = 8;
/// What a handler returns to keep a message from the process-wide handlers.
constexpr int kHandled = 1;

using Tiff = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

int logTiffError(TIFF*, void*, const char* module, const char* format, std::va_list arguments) {
  char message[kMessageBytes];
  std::vsnprintf(message, sizeof message, format, arguments);
  guarded([&] { logError("tiff error handler: ", module ? module : "", ": ", message); });
  return kHandled;
}

int ignoreTiffWarning(TIFF*, void*, const char*, const char*, std::va_list) { return kHandled; }

using TiffOptions = std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)>;

/// A `maxAllocation` of 0 sets no limit.
TiffOptions tiffOptions(std::uint64_t maxAllocation) {
  // The handlers belong to this file alone: GDAL and the host program set the process-wide ones.
  TiffOptions options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), logTiffError, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreTiffWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(maxAllocation));
  return options;
}

/// Lets libtiff write into a stream of ours, which it only ever writes, seeks and measures.
namespace tiff_stream {

std::ostream& of(thandle_t handle) { return *static_cast<std::ostream*>(handle); }

tmsize_t read(thandle_t, void*, tmsize_t) { return -1; }

tmsize_t write(thandle_t handle, void* bytes, tmsize_t count) {
  return writeBytes(of(handle), bytes, static_cast<std::size_t>(count)) ? count : -1;
}

toff_t seek(thandle_t handle, toff_t offset, int whence) {
  constexpr auto kFailed = static_cast<toff_t>(-1);
  std::ostream& out = of(handle);
  const auto direction = whence == SEEK_END   ? std::ios::end
                         : whence == SEEK_CUR ? std::ios::cur
                                              : std::ios::beg;
  if (!out.seekp(static_cast<std::streamoff>(offset), direction)) return kFailed;
  const auto position = out.tellp();
  return position < 0 ? kFailed : static_cast<toff_t>(position);
}

int close(thandle_t) { return 0; }

toff_t size(thandle_t handle) {
  std::ostream& out = of(handle);
  const auto position = out.tellp();
  const toff_t end = seek(handle, 0, SEEK_END);
  out.seekp(position);
  return end;
}

int map(thandle_t, void**, toff_t*) { return 0; }

void unmap(thandle_t, void*, toff_t) {}

}  // namespace tiff_stream

Tiff openTiffForWriting(const Path& file, std::ostream& out) {
  return {TIFFClientOpenExt(file.c_str(), "w", &out, tiff_stream::read, tiff_stream::write,
                            tiff_stream::seek, tiff_stream::close, tiff_stream::size,
                            tiff_stream::map, tiff_stream::unmap, tiffOptions(0).get()),
          TIFFClose};
}

std::uint64_t pixelLimitOf(const Path& file) {
  return pixelLimit(fileSize(file).value_or(0), kMaxPixelsPerByte);
}

Tiff openTiffForReading(const Path& file) {
  // "m": a mapped file on a share that goes away would end the process.
  return {
      TIFFOpenExt(file.c_str(), "rm", tiffOptions(pixelLimitOf(file) * kMaxBytesPerPixel).get()),
      TIFFClose};
}

/// The size of the picture as it is loaded, in RGB.
std::optional<ImageHeader> readSize(TIFF* tiff) {
  constexpr std::uint32_t kMaxSide = std::numeric_limits<std::int32_t>::max();
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || width > kMaxSide ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) || height > kMaxSide) {
    return std::nullopt;
  }
  return ImageHeader{static_cast<int>(width), static_cast<int>(height), kRgbChannels};
}

/// Whether the file's rows are ours, byte for byte.
bool hasPlainRgbRows(TIFF* tiff) {
  const auto tagIs = [tiff](ttag_t tag, int expected) {
    std::uint16_t value = 0;
    return TIFFGetField(tiff, tag, &value) && value == expected;
  };
  return !TIFFIsTiled(tiff) && tagIs(TIFFTAG_SAMPLESPERPIXEL, kRgbChannels) &&
         tagIs(TIFFTAG_BITSPERSAMPLE, kSampleBits) &&
         tagIs(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
         tagIs(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
         tagIs(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
}

bool readPlainRows(TIFF* tiff, DecodedImage& image) {
  for (int y = 0; y < image.height; ++y) {
    if (TIFFReadScanline(tiff, image.pixels.get() + y * rowBytes(image), y, 0) < 0) {
      logDebug("read TIFF failed, Scanline:", y);
      return false;
    }
  }
  return true;
}

bool readThroughRgba(TIFF* tiff, DecodedImage& image) {
  std::vector<std::uint32_t> packed(static_cast<std::size_t>(image.width) * image.height);
  // Going on after an error would pass a picture with holes as a good one.
  if (!TIFFReadRGBAImageOriented(tiff, image.width, image.height, packed.data(),
                                 ORIENTATION_TOPLEFT, /*stop_on_error=*/1)) {
    return false;
  }
  std::uint8_t* sample = image.pixels.get();
  for (const std::uint32_t pixel : packed) {
    *sample++ = TIFFGetR(pixel);
    *sample++ = TIFFGetG(pixel);
    *sample++ = TIFFGetB(pixel);
  }
  return true;
}

bool writeTags(TIFF* tiff, const ImageHeader& size) {
  const std::pair<ttag_t, int> tags[] = {
      {TIFFTAG_IMAGEWIDTH, size.width},
      {TIFFTAG_IMAGELENGTH, size.height},
      {TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG},
      {TIFFTAG_PHOTOMETRIC,
       size.channels < kRgbChannels ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB},
      {TIFFTAG_BITSPERSAMPLE, kSampleBits},
      {TIFFTAG_SAMPLESPERPIXEL, size.channels},
      {TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT},
      {TIFFTAG_COMPRESSION, COMPRESSION_NONE},
      {TIFFTAG_ROWSPERSTRIP, kRowsPerStrip},
  };
  for (const auto& [tag, value] : tags) {
    if (!TIFFSetField(tiff, tag, value)) return false;
  }
  return true;
}

bool writeTiff(TIFF* tiff, const ImageView& image) {
  if (!writeTags(tiff, image)) return false;
  for (int y = 0; y < image.height; ++y) {
    if (TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(image.Row(y)), y, 0) < 0) return false;
  }
  // TIFFClose reports nothing, so everything has to be in the stream before it.
  return TIFFFlush(tiff) != 0;
}

}  // namespace

std::optional<DecodedImage> loadTiff(const Path& file) {
  const Tiff tiff = openTiffForReading(file);
  if (!tiff) {
    logError(couldNotOpen(file));
    return std::nullopt;
  }
  const auto size = readSize(tiff.get());
  auto image = size ? allocateImage(*size, pixelLimitOf(file)) : std::nullopt;
  const auto readPixels = hasPlainRgbRows(tiff.get()) ? readPlainRows : readThroughRgba;
  if (!image || !readPixels(tiff.get(), *image)) {
    // libtiff's messages name its own functions rather than the file.
    logError(couldNotDecode(file));
    return std::nullopt;
  }
  return image;
}

bool readTiffHeader(const Path& file, ImageHeader& out) {
  const Tiff tiff = openTiffForReading(file);
  if (!tiff) return fail("open tiff file failed:", file);
  const auto size = readSize(tiff.get());
  if (!size) return false;
  out.width = size->width;
  out.height = size->height;
  return true;
}

bool saveTiff(const Path& file, const ImageView& image, int /*quality*/) {
  OFStream out(file);
  Tiff tiff = out ? openTiffForWriting(file, out) : Tiff(nullptr, TIFFClose);
  if (!tiff) return fail(couldNotOpen(file));
  const bool written = writeTiff(tiff.get(), image);
  tiff.reset();
  return written && out.Close();
}

}  // namespace quiltmere
