#pragma once

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "foundation/image/ImageFile.h"

// The formats behind ImageFile.h, and what they share. Private to this folder.

namespace quiltmere {

constexpr int kGreyChannels = 1;
constexpr int kRgbChannels = 3;
constexpr int kRgbaChannels = 4;

inline std::size_t rowBytes(const ImageHeader& size) {
  return static_cast<std::size_t>(size.width) * size.channels;
}

inline std::size_t imageBytes(const ImageHeader& size) { return rowBytes(size) * size.height; }

/// The pixels to be saved.
struct ImageView : ImageHeader {
  bool IsEmpty() const { return !pixels || width <= 0 || height <= 0 || channels <= 0; }
  const std::uint8_t* Row(std::size_t y) const { return pixels + y * rowBytes(*this); }

  const std::uint8_t* pixels = nullptr;
};

/// The most pixels that a file of this length is believed to hold, given the best that its format
/// can compress. It keeps a few damaged bytes from claiming gigabytes of memory.
std::uint64_t pixelLimit(std::uint64_t fileBytes, std::uint64_t maxPixelsPerByte);

/// An image whose pixels are yet to be written; none when the size is empty or over the limit.
std::optional<DecodedImage> allocateImage(const ImageHeader& size, std::uint64_t maxPixels);

struct StdioCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;

/// Null when the file does not open.
StdioFile openForReading(const Path& file);

// Files are saved through `OFStream`, as every other file of the library is, so that a network
// target and a failing disk are handled alike.

/// Whether all the bytes went into the stream.
bool writeBytes(std::ostream& out, const void* bytes, std::size_t count);

std::string couldNotOpen(const Path& file);
/// For a file that opened but holds no picture that can be decoded.
std::string couldNotDecode(const Path& file);

std::optional<DecodedImage> loadPnm(const Path& file);
bool readPnmHeader(const Path& file, ImageHeader& out);
bool savePnm(const Path& file, const ImageView& image, int quality);

std::optional<DecodedImage> loadPng(const Path& file);
bool readPngHeader(const Path& file, ImageHeader& out);
bool savePng(const Path& file, const ImageView& image, int quality);

std::optional<DecodedImage> loadJpeg(const Path& file);
bool readJpegHeader(const Path& file, ImageHeader& out);
/// Before the orientation in the file's EXIF record turns it upright.
bool readJpegStoredHeader(const Path& file, ImageHeader& out);
bool saveJpeg(const Path& file, const ImageView& image, int quality);
/// Decodes a stream in memory, which must be undamaged and of exactly the expected size.
std::optional<DecodedImage> decodeJpeg(std::string_view stream, const ImageHeader& expected);

std::optional<DecodedImage> loadTiff(const Path& file);
bool readTiffHeader(const Path& file, ImageHeader& out);
bool saveTiff(const Path& file, const ImageView& image, int quality);

std::optional<DecodedImage> loadContainerImage(const Path& file);
bool readContainerImageHeader(const Path& file, ImageHeader& out);
bool saveContainerImage(const Path& file, const ImageView& image, int quality);

}  // namespace quiltmere
