#include "foundation/storage/Gzip.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#define ZLIB_CONST
#include <zlib.h>

#include "foundation/storage/BinaryReader.h"

namespace quiltmere {
namespace {

constexpr int kGzipWindowBits = MAX_WBITS + 16;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

using StreamEnder = std::unique_ptr<z_stream, int (*)(z_stream*)>;

/// Drives a zlib stream to its end; `step` is told whether the last input has been handed over.
/// Nothing comes of a stream that would give more than `maxOutput` bytes.
template <class Step>
std::optional<std::string> pump(z_stream& stream, std::string_view input, std::size_t expectedSize,
                                std::size_t maxOutput, const Step& step) {
  std::string output;
  output.reserve(std::min(expectedSize, maxOutput));
  std::vector<char> chunk(std::min(kChunkBytes, std::max<std::size_t>(expectedSize, 1)));
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0) {
      // zlib counts in 32 bits.
      stream.next_in = reinterpret_cast<const Bytef*>(input.data());
      stream.avail_in = std::min<std::size_t>(input.size(), std::numeric_limits<uInt>::max());
      input.remove_prefix(stream.avail_in);
    }
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = chunk.size();
    status = step(input.empty());
    const std::size_t produced = chunk.size() - stream.avail_out;
    if (produced > maxOutput - output.size()) return std::nullopt;
    output.append(chunk.data(), produced);
  }
  if (status != Z_STREAM_END) return std::string();
  return output;
}

/// The trailer states the size, but only modulo 4 GiB, and it may lie.
std::size_t guessInflatedSize(std::string_view gzip, unsigned sizeFactor) {
  constexpr std::size_t kLargestTrustedFactor = 64;
  BinaryReader trailer(gzip.substr(gzip.size() - std::min(gzip.size(), sizeof(std::uint32_t))));
  const std::size_t stated = trailer.Read<std::uint32_t>();
  const bool plausible = stated >= gzip.size() && stated <= gzip.size() * kLargestTrustedFactor;
  return plausible ? stated : gzip.size() * std::max(sizeFactor, 1U);
}

}  // namespace

std::string gzipCompress(std::string_view bytes, Compression compression) {
  const int level = compression == Compression::Fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
  z_stream stream{};
  if (bytes.empty() || deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                                    Z_DEFAULT_STRATEGY) != Z_OK) {
    return {};
  }
  const StreamEnder ender(&stream, deflateEnd);
  return *pump(stream, bytes, deflateBound(&stream, bytes.size()), kUnlimited,
               [&](bool last) { return deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH); });
}

void gzipCompressInto(std::string_view bytes, std::string& output, Compression compression) {
  std::string compressed = gzipCompress(bytes, compression);
  if (!compressed.empty()) output = std::move(compressed);
}

std::string gzipDecompress(std::string_view gzip, unsigned sizeFactor) {
  return gzipInflateAtMost(gzip, sizeFactor, kUnlimited).value_or(std::string());
}

std::optional<std::string> gzipInflateAtMost(std::string_view gzip, unsigned sizeFactor,
                                             std::size_t maxBytes) {
  z_stream stream{};
  if (gzip.empty() || inflateInit2(&stream, kGzipWindowBits) != Z_OK) return std::string();
  const StreamEnder ender(&stream, inflateEnd);
  return pump(stream, gzip, guessInflatedSize(gzip, sizeFactor), maxBytes,
              [&](bool) { return inflate(&stream, Z_NO_FLUSH); });
}

void gzipDecompressToStream(std::string_view gzip, std::ostream& output, unsigned sizeFactor) {
  output << gzipDecompress(gzip, sizeFactor);
}

}  // namespace quiltmere
