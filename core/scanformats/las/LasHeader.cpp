/*
 * Reads the header of a LAS or LAZ file and finds the record that describes its compression. The
 * fields common to all accepted versions are read in one block and taken out by offset. The sizes
 * are checked before anything that relies on them: the 64-bit point count and the walk through the
 * variable-length records, which lie between the header and the points.
 */
#include "core/scanformats/las/LasHeader.h"

#include "core/scanformats/ScanFile.h"

namespace quiltmere::core {
namespace {

/// Where the fields lie in the header.
enum HeaderField : std::size_t {
  kGlobalEncoding = 6,
  kVersionMajor = 24,
  kVersionMinor = 25,
  kHeaderSize = 94,
  kPointDataOffset = 96,
  kRecordCount = 100,
  kFormatByte = 104,
  kRecordLength = 105,
  kLegacyPointCount = 107,
  kScale = 131,
  kOffset = 155,
  /// The maximum and then the minimum, for one axis after the other.
  kBounds = 179,
  kEndOfCommonFields = 227,
  kPointCount = 247,
  kEndOfPointCount = 255,
};

/// The same for the head of a variable-length record.
enum RecordField : std::size_t {
  kUserId = 2,
  kRecordId = 18,
  kPayloadLength = 20,
  kEndOfHead = 54,
};

constexpr std::string_view kSignature = "LASF";
constexpr int kLastMinorVersion = 4;
// Either of the two top bits of the format byte marks compressed points, and the rest is the
// format: 0x83 is compressed format 3.
constexpr std::uint8_t kCompressionBits = 0xC0;
constexpr char kCompressionUserId[] = "laszip encoded";
constexpr std::uint16_t kCompressionRecordId = 22204;

void readGeometry(const char* bytes, LasHeader& header) {
  const auto at = [&](HeaderField field, int index) {
    return loadValue<double>(bytes + field + index * sizeof(double));
  };
  for (int axis = 0; axis < 3; ++axis) {
    header.scale[axis] = at(kScale, axis);
    header.offset[axis] = at(kOffset, axis);
    // The pairs are interleaved: the maximum of x is at 179, its minimum at 187, and the maximum
    // of y at 195.
    header.box.max[axis] = at(kBounds, 2 * axis);
    header.box.min[axis] = at(kBounds, 2 * axis + 1);
  }
  // Every position is computed from these two, so one bad value would spoil all points. The box is
  // kept as stated.
  if (!header.scale.allFinite() || !header.offset.allFinite()) {
    throwDamage("the scale or the offset is not a number");
  }
}

/// Checks all variable-length records on the way.
std::optional<std::string> findCompressionRecord(ScanFile& file, std::uint64_t start,
                                                 std::uint64_t end, std::uint32_t count) {
  // Steps over `length` bytes and returns where they began. `start` must not exceed `end` on
  // entry, or the unsigned difference would wrap; the check here then keeps it so. Since each
  // record takes at least 54 bytes, an absurd `count` ends in this error too.
  const auto advance = [&](std::uint64_t length) {
    if (length > end - start) throwDamage("the variable-length records run into the points");
    start += length;
    return start - length;
  };
  std::optional<std::string> payload;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string head = file.Read(advance(kEndOfHead), kEndOfHead);
    const auto length = loadValue<std::uint16_t>(&head[kPayloadLength]);
    const std::uint64_t payloadOffset = advance(length);
    // A match includes the zero after the text. The comparison cannot run past `head`, as a
    // `std::string` ends in a zero itself.
    if (std::strcmp(&head[kUserId], kCompressionUserId) == 0 &&
        loadValue<std::uint16_t>(&head[kRecordId]) == kCompressionRecordId) {
      // The loop goes on, so that later records are checked as well; the last match wins.
      payload = file.Read(payloadOffset, length);
    }
  }
  return payload;
}

}  // namespace

std::size_t LasHeader::BaseRecordLength() const {
  // Format 3 has time and color: 20 + 8 + 6 = 34 bytes.
  return las::kCoreBytes + (HasTime() ? las::kTimeBytes : 0) + (HasColor() ? las::kColorBytes : 0) +
         (HasWavePacket() ? las::kWavePacketBytes : 0);
}

LasHeader readLasHeader(ScanFile& file) {
  const std::string bytes = file.Read(0, kEndOfCommonFields);
  if (!startsWith(bytes, kSignature)) throwDamage("it is not a LAS file");
  const int major = loadValue<std::uint8_t>(&bytes[kVersionMajor]);
  const int minor = loadValue<std::uint8_t>(&bytes[kVersionMinor]);
  if (major != 1 || minor > kLastMinorVersion)
    throwDamage("unknown LAS version ", major, '.', minor);

  LasHeader header;
  const auto formatByte = loadValue<std::uint8_t>(&bytes[kFormatByte]);
  header.pointFormat = formatByte & ~kCompressionBits;
  header.recordLength = loadValue<std::uint16_t>(&bytes[kRecordLength]);
  header.pointDataOffset = loadValue<std::uint32_t>(&bytes[kPointDataOffset]);
  header.adjustedGpsTime = (loadValue<std::uint16_t>(&bytes[kGlobalEncoding]) & 1) != 0;
  readGeometry(bytes.data(), header);

  const auto headerSize = loadValue<std::uint16_t>(&bytes[kHeaderSize]);
  // Establishes header size <= offset of the points <= file size, which `findCompressionRecord`
  // needs for its range.
  if (headerSize < kEndOfCommonFields || headerSize > header.pointDataOffset ||
      header.pointDataOffset > file.Size()) {
    throwDamage("the header's size or the offset of the points is impossible");
  }
  // The 64-bit count exists only from version 1.4 on, and only if the header reaches its end at
  // byte 255.
  if (minor == kLastMinorVersion && headerSize >= kEndOfPointCount) {
    header.pointCount = file.ReadValue<std::uint64_t>(kPointCount);
  }
  // Reached by older versions, by short headers and by a 64-bit count of 0.
  if (header.pointCount == 0) {
    header.pointCount = loadValue<std::uint32_t>(&bytes[kLegacyPointCount]);
  }

  // Also done for uncompressed files, whose records are thereby checked; a compression record
  // found there is ignored.
  auto compression = findCompressionRecord(file, headerSize, header.pointDataOffset,
                                           loadValue<std::uint32_t>(&bytes[kRecordCount]));
  if (formatByte & kCompressionBits) {
    if (!compression) throwDamage("the points are compressed, but nothing says how");
    header.compression = std::move(compression);
  }
  return header;
}

}  // namespace quiltmere::core
