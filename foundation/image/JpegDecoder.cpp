/*
 * Decodes JPEG pictures from a file or from memory, and reads their sizes without decoding the
 * pixels. The entry points build a decoder, read the header, and go on to the pixels only where
 * the caller wants them. Library calls run inside an attempt, so a fatal libjpeg error comes back
 * as false. A file load keeps a picture that libjpeg only warned about, while the in-memory decode
 * drops it.
 */
#include "foundation/image/Codec.h"
#include "foundation/image/ExifReader.h"
#include "foundation/image/JpegErrors.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"

namespace quiltmere {
namespace {

/// A block of 64 pixels takes at least one bit; the rest is room for subsampling.
constexpr std::uint64_t kMaxPixelsPerByte = 1024;
/// Each scan of a progressive file is a pass over the whole picture. Encoders write about ten.
constexpr int kMaxScans = 256;

// Call `ReadHeader` first, then `ReadPixels` once. The codec holds pointers to the members beside
// it, so the object must stay where it was built.
class JpegDecoder {
 public:
  JpegDecoder() { codec_.err = &errors_; }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;
  ~JpegDecoder() { jpeg_destroy_decompress(&codec_); }

  bool ReadHeader(const StdioFile& file) {
    return Start([&] { jpeg_stdio_src(&codec_, file.get()); });
  }

  bool ReadHeader(std::string_view stream) {
    return Start([&] {
      // The library reads the caller's bytes without a copy, so `stream` must stay alive until
      // `ReadPixels` returns.
      jpeg_mem_src(&codec_, reinterpret_cast<const JOCTET*>(stream.data()), stream.size());
    });
  }

  ImageHeader GetSize() const {
    return {static_cast<int>(codec_.output_width), static_cast<int>(codec_.output_height),
            codec_.output_components};
  }

  std::optional<DecodedImage> ReadPixels(std::uint64_t streamBytes) {
    auto image = allocateImage(GetSize(), pixelLimit(streamBytes, kMaxPixelsPerByte));
    if (!image) return std::nullopt;
    const bool decoded = Attempt([&] {
      jpeg_start_decompress(&codec_);
      while (codec_.output_scanline < codec_.output_height) {
        JSAMPLE* row = image->pixels.get() + codec_.output_scanline * rowBytes(*image);
        jpeg_read_scanlines(&codec_, &row, 1);
      }
      jpeg_finish_decompress(&codec_);
    });
    if (!decoded) return std::nullopt;
    return image;
  }

  bool FoundDamage() const { return errors_.num_warnings > 0; }

 private:
  template <class Calls>
  bool Attempt(const Calls& calls) {
    return errors_.Attempt(calls) || fail("Error JPG: Failed to decompress.");
  }

  template <class SetSource>
  bool Start(const SetSource& setSource) {
    return Attempt([&] {
      // Creation zeroes the codec except for its error manager, so the progress hook and the
      // source can only be set after it.
      jpeg_create_decompress(&codec_);
      progress_.progress_monitor = LimitScans;
      codec_.progress = &progress_;
      setSource();
      jpeg_read_header(&codec_, /*require_image=*/TRUE);
      // Fills in the output size now; otherwise `GetSize` would give zeros before decompression
      // starts, and `ReadPixels` would allocate from them.
      jpeg_calc_output_dimensions(&codec_);
    });
  }

  static void LimitScans(j_common_ptr codec) {
    if (reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > kMaxScans) {
      JpegErrors::Abort(codec);
    }
  }

  JpegErrors errors_;
  jpeg_progress_mgr progress_{};
  jpeg_decompress_struct codec_{};
};

int readOrientation(const Path& file) {
  ExifReader exif;
  return exif.Open(file) ? exif.GetOrientation() : kUpright;
}

}  // namespace

std::optional<DecodedImage> loadJpeg(const Path& file) {
  const StdioFile in = openForReading(file);
  if (!in) {
    logError(couldNotOpen(file));
    return std::nullopt;
  }

  std::optional<DecodedImage> image;
  try {
    JpegDecoder decoder;
    if (decoder.ReadHeader(in)) image = decoder.ReadPixels(fileSize(file).value_or(0));
  } catch (const std::exception&) {
    logError("read jpg throw an unexception error.", file);
  }
  if (image) {
    image->orientation = readOrientation(file);
  } else {
    logError(couldNotDecode(file));
  }
  return image;
}

bool readJpegStoredHeader(const Path& file, ImageHeader& out) {
  const StdioFile in = openForReading(file);
  if (!in) return fail(couldNotOpen(file));
  JpegDecoder decoder;
  if (!decoder.ReadHeader(in)) return false;

  out.width = decoder.GetSize().width;
  out.height = decoder.GetSize().height;
  return true;
}

bool readJpegHeader(const Path& file, ImageHeader& out) {
  if (!readJpegStoredHeader(file, out)) return false;
  // Orientation 6 turns a stored 4000 x 3000 into 3000 x 4000; orientation 3 leaves the size
  // alone.
  if (swapsAxes(readOrientation(file))) std::swap(out.width, out.height);
  return true;
}

std::optional<DecodedImage> decodeJpeg(std::string_view stream, const ImageHeader& expected) {
  JpegDecoder decoder;
  if (!decoder.ReadHeader(stream)) return std::nullopt;

  const ImageHeader size = decoder.GetSize();
  if (size.width != expected.width || size.height != expected.height ||
      size.channels != expected.channels) {
    logError("jpg data does not match the image header");
    return std::nullopt;
  }
  auto image = decoder.ReadPixels(stream.size());
  // libjpeg fills in for corrupt or missing data with no more than a warning, so the count is
  // complete only after the pixels are read.
  if (decoder.FoundDamage()) return std::nullopt;
  return image;
}

}  // namespace quiltmere
