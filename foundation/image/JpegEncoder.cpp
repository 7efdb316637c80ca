/*
 * Compresses grey or RGB pixels to a JPEG stream in memory, and saves such a stream to a file. The
 * encoder runs libjpeg inside an attempt; as the library fills a fixed chunk, the destination
 * appends it to a string, which is handed out only when the whole run succeeded. Saving writes
 * that finished string.
 */
#include "foundation/image/JpegEncoder.h"

#include <array>
#include <iostream>

#include "foundation/Guard.h"
#include "foundation/image/Codec.h"
#include "foundation/image/JpegErrors.h"
#include "foundation/image/RgbImage.h"
#include "foundation/storage/OFStream.h"

namespace quiltmere {
namespace {

constexpr int kBestQuality = 100;

/// Collects the stream in a string. The library's own memory destination leaks after an error.
class StringDestination : public jpeg_destination_mgr {
 public:
  StringDestination() : jpeg_destination_mgr() {
    // Appends nothing, and only points the library at the empty chunk.
    init_destination = [](j_compress_ptr codec) { Drain(codec, 0); };
    empty_output_buffer = [](j_compress_ptr codec) -> boolean {
      // The library calls this with the chunk full and expects all of it to be taken, whatever
      // `free_in_buffer` says.
      Drain(codec, kChunkBytes);
      return TRUE;
    };
    term_destination = [](j_compress_ptr codec) {
      // The last chunk is usually filled in part: with 16000 bytes free, 384 are appended.
      Drain(codec, kChunkBytes - codec->dest->free_in_buffer);
    };
  }

  std::string Take() { return std::move(stream_); }

 private:
  static constexpr std::size_t kChunkBytes = 16384;

  static void Drain(j_compress_ptr codec, std::size_t count) {
    auto& self = *static_cast<StringDestination*>(codec->dest);
    const bool appended = guarded([&] {
      self.stream_.append(self.chunk_.data(), count);
      return true;
    });
    // Jumps only after the lambda has ended, so no pending destructor is skipped on the way out.
    if (!appended) JpegErrors::Abort(reinterpret_cast<j_common_ptr>(codec));
    self.next_output_byte = reinterpret_cast<JOCTET*>(self.chunk_.data());
    self.free_in_buffer = kChunkBytes;
  }

  std::array<char, kChunkBytes> chunk_{};
  std::string stream_;
};

bool canEncode(int channels) { return channels == kGreyChannels || channels == kRgbChannels; }

void compress(jpeg_compress_struct& codec, const ImageView& image, int quality) {
  codec.image_width = image.width;
  codec.image_height = image.height;
  codec.input_components = image.channels;
  codec.in_color_space = image.channels == kGreyChannels ? JCS_GRAYSCALE : JCS_RGB;
  // Picks the file's colour space from `in_color_space` and resets the quality, so it must stand
  // between the two.
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, /*force_baseline=*/TRUE);
  jpeg_start_compress(&codec, /*write_all_tables=*/TRUE);
  for (int y = 0; y < image.height; ++y) {
    auto* row = const_cast<JSAMPLE*>(image.Row(y));
    jpeg_write_scanlines(&codec, &row, 1);
  }
  jpeg_finish_compress(&codec);
}

}  // namespace

std::optional<std::string> EncodeJpeg(const std::uint8_t* pixels, int width, int height,
                                      int channels, int quality) {
  const ImageView image{{width, height, channels}, pixels};
  if (image.IsEmpty() || !canEncode(channels)) return std::nullopt;

  JpegErrors errors;
  StringDestination destination;
  jpeg_compress_struct codec{};
  codec.err = &errors;
  const bool encoded = errors.Attempt([&] {
    jpeg_create_compress(&codec);
    codec.dest = &destination;
    compress(codec, image, quality);
  });
  // Runs after success and failure alike; the codec starts zeroed, so this works even when its
  // creation failed.
  jpeg_destroy_compress(&codec);
  if (!encoded) return std::nullopt;
  return destination.Take();
}

std::optional<std::string> EncodeJpeg(const RgbImage& image, int quality) {
  return EncodeJpeg(image.bytes(), image.width(), image.height(), RgbImage::kChannels, quality);
}

bool saveJpeg(const Path& file, const ImageView& image, int quality) {
  OFStream out(file);
  if (!out) return fail(couldNotOpen(file));
  if (quality < 0 || quality > kBestQuality) {
    std::cerr << "Error: The quality parameter should be between 0 and 100";
  }
  if (!canEncode(image.channels)) {
    std::cerr << "Error: Unsupported number of channels in file";
    return false;
  }
  const auto stream = EncodeJpeg(image.pixels, image.width, image.height, image.channels, quality);
  // Closing comes last and counts towards the result, since buffered bytes can still fail to reach
  // the disk then.
  return stream && writeBytes(out, stream->data(), stream->size()) && out.Close();
}

}  // namespace quiltmere
