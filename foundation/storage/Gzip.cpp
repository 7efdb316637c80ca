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

using StreamEnder = std::unique_ptr<z_stream, int (*)(z_stream*)>;

/// Drives a zlib stream to its end, handing each piece of output to `consume`; `step` is told
/// whether the last input has been handed over. False for a damaged stream, or when `consume`
/// refuses a piece.
template <class Step, class Consume>
bool pump(z_stream& stream, std::string_view input, std::size_t chunkBytes, const Step& step,
          const Consume& consume) {
  std::vector<char> chunk(std::clamp<std::size_t>(chunkBytes, 1, kChunkBytes));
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
    if (!consume(std::string_view(chunk.data(), chunk.size() - stream.avail_out))) return false;
  }
  return status == Z_STREAM_END;
}

/// Drives the stream to its end into one text, reserved to `expectedSize`; empty when damaged.
template <class Step>
std::string pumpIntoText(z_stream& stream, std::string_view input, std::size_t expectedSize,
                         const Step& step) {
  std::string output;
  output.reserve(expectedSize);
  const bool whole = pump(stream, input, expectedSize, step, [&](std::string_view piece) {
    output += piece;
    return true;
  });
  return whole ? output : std::string();
}

/// The step of `pump` that inflates a gzip file: every member of it, since members may follow one
/// another (RFC 1952), and what follows the last one is not counted unless it is a sound member.
auto inflateMembers(z_stream& stream) {
  return [&stream](bool lastInput) {
    const int status = inflate(&stream, Z_NO_FLUSH);
    const bool more = stream.avail_in > 0 || !lastInput;
    if (status != Z_STREAM_END || !more) return status;
    return inflateReset(&stream) == Z_OK ? Z_OK : Z_STREAM_ERROR;
  };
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
  return pumpIntoText(stream, bytes, deflateBound(&stream, bytes.size()),
                      [&](bool last) { return deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH); });
}

void gzipCompressInto(std::string_view bytes, std::string& output, Compression compression) {
  std::string compressed = gzipCompress(bytes, compression);
  if (!compressed.empty()) output = std::move(compressed);
}

std::string gzipDecompress(std::string_view gzip, unsigned sizeFactor) {
  z_stream stream{};
  if (gzip.empty() || inflateInit2(&stream, kGzipWindowBits) != Z_OK) return {};
  const StreamEnder ender(&stream, inflateEnd);
  return pumpIntoText(stream, gzip, guessInflatedSize(gzip, sizeFactor), inflateMembers(stream));
}

std::optional<std::string> gzipInflateAtMost(std::string_view gzip, std::size_t maxBytes) {
  // A first pass only counts, so that nothing is held before the size is known to be allowed, and
  // the text is then made in one piece of that size.
  z_stream stream{};
  if (gzip.empty() || inflateInit2(&stream, kGzipWindowBits) != Z_OK) return std::string();
  const StreamEnder ender(&stream, inflateEnd);
  std::size_t size = 0;
  bool tooLarge = false;
  const bool whole =
      pump(stream, gzip, kChunkBytes, inflateMembers(stream), [&](std::string_view piece) {
        tooLarge = piece.size() > maxBytes - size;
        size += piece.size();
        return !tooLarge;
      });
  if (tooLarge) return std::nullopt;
  if (!whole || inflateReset(&stream) != Z_OK) return std::string();

  // The second pass starts from the first byte again, and stops where the first one did.
  stream.next_in = nullptr;
  stream.avail_in = 0;
  std::string text;
  text.reserve(size);
  const bool same = pump(stream, gzip, size, inflateMembers(stream), [&](std::string_view piece) {
    if (piece.size() > size - text.size()) return false;
    text += piece;
    return true;
  });
  return same && text.size() == size ? text : std::string();
}

void gzipDecompressToStream(std::string_view gzip, std::ostream& output, unsigned sizeFactor) {
  output << gzipDecompress(gzip, sizeFactor);
}

}  // namespace quiltmere
