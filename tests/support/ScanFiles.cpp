/*
 * Builds LAS and E57 files as byte strings. A LAS file is sized at once and its fields are then
 * overwritten at fixed offsets. An E57 file is first laid out as one unbroken run of logical
 * bytes: the header, then each scan's binary section, then the XML that points into these
 * sections. That run is then spread over pages, and the checksums come last because they cover the
 * finished pages.
 */
#include "tests/support/ScanFiles.h"

#include <algorithm>

#include <boost/crc.hpp>

#include "foundation/storage/BinaryWriter.h"
#include "foundation/text/Text.h"

namespace quiltmere::test {
namespace {

constexpr std::size_t kPage = 1024;
constexpr std::size_t kPayload = 1020;
constexpr std::size_t kBytesPerStreamAndPacket = 13;

// Skips the 4 checksum bytes that end each page: logical 1020 becomes 1024, and 2050 becomes 2 *
// 1024 + 10 = 2058.
std::uint64_t physical(std::uint64_t logical) {
  return logical / kPayload * kPage + logical % kPayload;
}

// Doubles are copied as they lie in memory. Integers are packed end to end from the lowest bit up,
// across byte borders: the 3-bit values 1 and 2 give the byte 1 + 2 * 8 = 17.
std::string pack(const E57Column& column) {
  const std::size_t bits = column.integerBits;
  if (bits == 0) {
    return {reinterpret_cast<const char*>(column.values.data()), column.values.size() * 8};
  }
  std::string bytes((column.values.size() * bits + 7) / 8, '\0');
  for (std::size_t bit = 0; bit < column.values.size() * bits; ++bit) {
    bytes[bit / 8] |= (static_cast<std::uint64_t>(column.values[bit / bits]) >> bit % bits & 1)
                      << bit % 8;
  }
  return bytes;
}

// Deals the columns out in packets of at most 13 bytes per stream, until all are used up. A column
// of doubles thus gives one whole value and 5 bytes of the next to its first packet. A stream that
// ends early goes on with length 0.
std::string makePackets(const E57TestScan& scan) {
  std::vector<std::string> streams;
  for (const E57Column& column : scan.columns) streams.push_back(pack(column));
  std::string packets("\2\0\3\0", 4);  // An empty packet, which a reader must pass over.
  while (std::any_of(streams.begin(), streams.end(), [](auto& s) { return !s.empty(); })) {
    BinaryWriter writer;
    writer.Write<std::uint32_t>(1);
    writer.Write<std::uint16_t>(streams.size());
    for (auto& s : streams)
      writer.Write<std::uint16_t>(std::min(s.size(), kBytesPerStreamAndPacket));
    for (std::string& stream : streams) {
      writer.WriteBytes(stream.substr(0, kBytesPerStreamAndPacket));
      stream.erase(0, kBytesPerStreamAndPacket);
    }
    writer.PadTo(4);
    std::string packet = writer.TakeBytes();
    // The length field holds the size less one, which is known only after the padding.
    overwrite<std::uint16_t>(packet, 2, packet.size() - 1);
    packets += packet;
  }
  return packets;
}

/// Appends the scan's section to `content`, and gives its element.
std::string addScan(const E57TestScan& scan, std::string& content) {
  const std::size_t start = content.size();
  content += std::string(32, '\0') + makePackets(scan);
  content[start] = 1;
  overwrite<std::uint64_t>(content, start + 8, content.size() - start);
  overwrite(content, start + 16, physical(start + 32));

  // The first column gives the record count, so a scan needs at least one column, and all of them
  // equally long.
  std::string xml =
      concat("<vectorChild type='Structure'>", scan.xml,
             "<points type='CompressedVector' fileOffset='", physical(start), "' recordCount='",
             scan.columns.front().values.size(), "'><prototype type='Structure'>");
  for (const E57Column& column : scan.columns)
    xml += concat('<', column.name, ' ', column.attributes, "/>");
  return xml + "</prototype></points></vectorChild>";
}

}  // namespace

// `records` must not be empty, as the first position becomes the file's offset; a format outside 0
// to 5 throws from `at`.
std::string makeLas(int format, const std::vector<LasRecord>& records, GpsTime time) {
  constexpr std::size_t kHeader = 235;
  constexpr double kScale = 0.001;
  const std::size_t length = std::array{20, 28, 26, 34, 57, 63}.at(format);
  const std::size_t colorAt = std::array{0, 0, 20, 28, 0, 28}.at(format);
  const Eigen::Vector3d origin = records.front().position;

  std::string file = "LASF";
  // Bytes that are not set below keep 0x7F, so unset fields do not read as zero.
  file.resize(kHeader + records.size() * length, '\x7F');
  Eigen::Vector3d min = origin, max = origin;
  std::size_t at = kHeader;
  for (const LasRecord& record : records) {
    min = min.cwiseMin(record.position);
    max = max.cwiseMax(record.position);
    for (int axis = 0; axis < 3; ++axis) {
      overwrite<std::int32_t>(file, at + 4 * axis,
                              std::lround((record.position - origin)[axis] / kScale));
    }
    overwrite(file, at + 12, record.intensity);
    if (format != 0 && format != 2) overwrite(file, at + 20, record.time);
    if (colorAt != 0) overwrite(file, at + colorAt, record.color);
    at += length;
  }

  overwrite<std::uint16_t>(file, 6, time == GpsTime::Adjusted);
  overwrite<std::uint16_t>(file, 24, 0x0301);
  overwrite<std::uint16_t>(file, 94, kHeader);
  overwrite<std::uint32_t>(file, 96, kHeader);
  overwrite<std::uint32_t>(file, 100, 0);
  overwrite<std::uint8_t>(file, 104, format);
  overwrite<std::uint16_t>(file, 105, length);
  overwrite<std::uint32_t>(file, 107, records.size());
  for (int axis = 0; axis < 3; ++axis) {
    overwrite(file, 131 + 8 * axis, kScale);
    overwrite(file, 155 + 8 * axis, origin[axis]);
    overwrite(file, 179 + 16 * axis, std::array{max[axis], min[axis]});
  }
  return file;
}

std::string makeE57(const std::vector<E57TestScan>& scans, const std::string& prolog) {
  std::string content = "ASTM-E57" + std::string(40, '\0');
  std::string xml =
      prolog + "<e57Root type='Structure' xmlns:time='urn:time'><data3D type='Vector'>";
  for (const E57TestScan& scan : scans) xml += addScan(scan, content);
  xml += "</data3D></e57Root>";

  const std::size_t pages = (content.size() + xml.size() + kPayload - 1) / kPayload;
  // Must run before the XML is appended, while content.size() is still its logical offset. The
  // five numbers fill the 40 zero bytes after the signature.
  overwrite(
      content, 8,
      std::array<std::uint64_t, 5>{1, pages * kPage, physical(content.size()), xml.size(), kPage});
  content += xml;
  std::string file(pages * kPage, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) file[physical(i)] = content[i];
  sealE57(file);
  return file;
}

void sealE57(std::string& file) {
  for (std::size_t page = 0; page + kPage <= file.size(); page += kPage) {
    boost::crc_optimal<32, 0x1EDC6F41, ~0U, ~0U, true, true> castagnoli;
    castagnoli.process_bytes(&file[page], kPayload);
    // The swap puts the CRC's high byte first on a little-endian machine.
    overwrite(file, page + kPayload, __builtin_bswap32(castagnoli.checksum()));
  }
}

std::string e57Structure(const std::string& name,
                         const std::vector<std::pair<std::string, double>>& members) {
  std::string xml = concat('<', name, " type='Structure'>");
  for (const auto& [key, value] : members) {
    xml += concat('<', key, " type='Float'>", formatGeneral(value), "</", key, '>');
  }
  return concat(xml, "</", name, '>');
}

}  // namespace quiltmere::test
