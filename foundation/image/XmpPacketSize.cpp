#include "foundation/image/XmpPacketSize.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#define ZLIB_CONST
#include <zlib.h>

namespace quiltmere {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kXmpKeyword("XML:com.adobe.xmp\0", 18);
constexpr std::uint16_t kXmlPacketTag = 700;
constexpr std::size_t kTooLarge = kMostXmpPacketBytes + 1;
// The keyword, the other fields of an international text, and the packet at the ceiling.
constexpr std::size_t kMostChunkRead = kXmpKeyword.size() + 1024 + kMostXmpPacketBytes;

std::uint32_t bigEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

std::uint32_t littleEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

/// What a zlib stream inflates to, or `kTooLarge` once it passes the ceiling or is damaged.
std::size_t inflatedSize(std::string_view compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return kTooLarge;
  std::vector<unsigned char> chunk(16 * 1024);
  stream.next_in = reinterpret_cast<const Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::size_t size = 0;
  int status = Z_OK;
  while (status == Z_OK && size <= kMostXmpPacketBytes) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    size += chunk.size() - stream.avail_out;
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END ? size : kTooLarge;
}

/// The packet of a text chunk, given the chunk's type and data after the keyword.
std::size_t packetBytesOf(std::string_view type, std::string_view afterKeyword) {
  if (type == "tEXt") return afterKeyword.size();
  if (type == "zTXt") return afterKeyword.empty() ? 0 : inflatedSize(afterKeyword.substr(1));
  // iTXt: a compression flag and method, then a language and a translated keyword, each ending in
  // a NUL.
  if (afterKeyword.size() < 2) return 0;
  const bool compressed = afterKeyword[0] != 0;
  std::string_view rest = afterKeyword.substr(2);
  for (int field = 0; field < 2; ++field) {
    const std::size_t end = rest.find('\0');
    if (end == rest.npos) return 0;
    rest.remove_prefix(end + 1);
  }
  return compressed ? inflatedSize(rest) : rest.size();
}

std::optional<std::size_t> largestPngPacket(std::ifstream& file) {
  std::size_t largest = 0;
  std::array<unsigned char, 8> header{};
  file.seekg(static_cast<std::streamoff>(kPngSignature.size()));
  while (file.read(reinterpret_cast<char*>(header.data()), header.size())) {
    const std::uint32_t length = bigEndian(header.data(), 4);
    const std::string type(reinterpret_cast<const char*>(header.data()) + 4, 4);
    if (type == "IEND") break;
    const bool text = type == "iTXt" || type == "tEXt" || type == "zTXt";
    std::streamoff skip = static_cast<std::streamoff>(length) + 4;
    if (text && length >= kXmpKeyword.size()) {
      // A packet never inflates to less than its compressed bytes, so a chunk beyond the ceiling
      // is too large whatever its form, and is not read.
      std::string data(std::min<std::size_t>(length, kMostChunkRead), '\0');
      file.read(data.data(), static_cast<std::streamsize>(data.size()));
      if (!file) return std::nullopt;
      skip -= static_cast<std::streamoff>(data.size());
      if (std::string_view(data).substr(0, kXmpKeyword.size()) == kXmpKeyword) {
        const std::size_t bytes =
            data.size() < length
                ? kTooLarge
                : packetBytesOf(type, std::string_view(data).substr(kXmpKeyword.size()));
        largest = std::max(largest, bytes);
      }
    }
    file.seekg(skip, std::ios::cur);
  }
  return largest;
}

std::optional<std::size_t> largestTiffPacket(std::ifstream& file, bool little) {
  const auto number = [&](int count) -> std::optional<std::uint32_t> {
    std::array<unsigned char, 4> bytes{};
    if (!file.read(reinterpret_cast<char*>(bytes.data()), count)) return std::nullopt;
    return little ? littleEndian(bytes.data(), count) : bigEndian(bytes.data(), count);
  };
  file.seekg(4);
  const auto directory = number(4);
  if (!directory) return std::nullopt;
  file.seekg(*directory);
  const auto entries = number(2);
  if (!entries) return 0;
  for (std::uint32_t entry = 0; entry < *entries; ++entry) {
    const auto tag = number(2);
    const auto type = number(2);
    const auto count = number(4);
    if (!tag || !type || !count || !number(4)) return 0;
    // Exiv2 reads the packet of the main directory, in bytes whatever its stated type.
    if (*tag == kXmlPacketTag) return *count;
  }
  return 0;
}

}  // namespace

std::optional<std::size_t> largestXmpPacketBytes(const Path& file) {
  std::ifstream stream(file.string(), std::ios::binary);
  std::array<char, 8> start{};
  if (!stream.read(start.data(), start.size()))
    return stream.is_open() ? 0 : std::optional<std::size_t>();
  const std::string_view head(start.data(), start.size());
  if (head == kPngSignature) return largestPngPacket(stream);
  if (head.substr(0, 4) == std::string_view("II*\0", 4)) return largestTiffPacket(stream, true);
  if (head.substr(0, 4) == std::string_view("MM\0*", 4)) return largestTiffPacket(stream, false);
  return 0;
}

}  // namespace quiltmere
