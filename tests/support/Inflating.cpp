#include "tests/support/Inflating.h"

#include <stdexcept>

#include <zlib.h>

namespace quiltmere::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

void appendLittleEndian(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// Deflating that many blanks would take a minute, but after a full flush each MiB compresses to the
// same bytes, so one is repeated.
std::string gzipWithBlanks(std::string_view text, std::size_t mebibytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  const auto deflateFlushed = [&](std::string_view input) {
    std::string output(deflateBound(&stream, input.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = input.size();
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = output.size();
    if (deflate(&stream, Z_FULL_FLUSH) != Z_OK) throw std::runtime_error("deflate failed");
    output.resize(output.size() - stream.avail_out);
    return output;
  };
  const std::string blanks(kMiB, ' ');
  std::string gzip = deflateFlushed(text);
  gzip += deflateFlushed(blanks);
  const std::string unit = deflateFlushed(blanks);
  if (unit != deflateFlushed(blanks)) throw std::runtime_error("blanks deflate differently");
  deflateEnd(&stream);
  for (std::size_t i = 1; i < mebibytes; ++i) gzip += unit;

  // An empty last block, then the check sum and the size modulo 4 GiB.
  gzip += std::string("\x03\x00", 2);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size());
  const uLong blanksCrc = crc32(0, reinterpret_cast<const Bytef*>(blanks.data()), blanks.size());
  for (std::size_t i = 0; i < mebibytes; ++i) crc = crc32_combine(crc, blanksCrc, kMiB);
  appendLittleEndian(gzip, static_cast<std::uint32_t>(crc));
  appendLittleEndian(gzip, static_cast<std::uint32_t>(text.size() + mebibytes * kMiB));
  return gzip;
}

}  // namespace quiltmere::test
