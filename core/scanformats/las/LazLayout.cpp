/*
 * Works out from the description of the compression and the chunk table where the chunks lie, how
 * many points they have and which items make up a record. The table's counts and offsets are
 * checked against the header and the file size, so that LazDecoder can size its buffers and find
 * its chunks by them. The description is read strictly in sequence, with the items last. An
 * unusable table is fatal only when the chunks vary in size.
 */
#include "core/scanformats/las/LazLayout.h"

#include <algorithm>

#include "foundation/storage/BinaryReader.h"

namespace quiltmere::core {
namespace {

enum class Compressor : std::uint16_t { None = 0, Pointwise = 1, Chunked = 2 };

constexpr std::uint16_t kArithmeticCoder = 0;
constexpr std::size_t kWriterVersionAndOptionBytes = 8;
constexpr std::size_t kReservedBytes = 16;
constexpr std::uint32_t kVariableChunkSize = ~0U;
/// In place of the table's offset, from a writer that could not seek: see the end of the file.
constexpr std::uint64_t kOffsetAtEnd = ~std::uint64_t{0};
constexpr std::size_t kOffsetBytes = 8;
constexpr std::size_t kTableHeadBytes = 8;
constexpr std::size_t kShortestStreamBytes = 4;

std::vector<LazItem> itemsOfFormat(const LasHeader& header) {
  std::vector<LazItem> items = {{LazItemType::Point, las::kCoreBytes}};
  if (header.HasTime()) items.push_back({LazItemType::Time, las::kTimeBytes});
  if (header.HasColor()) items.push_back({LazItemType::Color, las::kColorBytes});
  if (header.HasWavePacket()) items.push_back({LazItemType::WavePacket, las::kWavePacketBytes});
  // The difference can't wrap: LasReader refuses records shorter than the base length before it
  // asks for the layout.
  if (const std::size_t extra = header.recordLength - header.BaseRecordLength(); extra > 0) {
    items.push_back({LazItemType::Bytes, extra});
  }
  return items;
}

std::vector<LazItem> readItems(BinaryReader& reader, const LasHeader& header) {
  std::vector<LazItem> items = itemsOfFormat(header);
  bool matches = reader.Read<std::uint16_t>() == items.size();
  for (LazItem& item : items) {
    // Once this is false it stays false. The reader may then stand at the wrong place, but what it
    // still reads doesn't matter, as the check after the loop throws.
    matches = matches && reader.Read<LazItemType>() == item.type &&
              reader.Read<std::uint16_t>() == item.size;
    item.version = reader.Read<std::uint16_t>();
  }
  if (!matches || !reader.Ok() || reader.Remaining() > 0) {
    throwDamage("the compressed items are not those of point format ", header.pointFormat);
  }
  for (const LazItem& item : items) {
    const int newest = item.type == LazItemType::WavePacket ? 1 : 2;
    if (item.version < 1 || item.version > newest) {
      throwDamage("unknown version ", item.version, " of compressed item ", item.type);
    }
  }
  return items;
}

/// `pointsPerChunk` is 0 when the table gives each chunk's count.
std::vector<LazChunk> readChunkTable(ScanFile& file, const LasHeader& header,
                                     std::uint64_t pointsPerChunk) {
  const auto require = [](bool sound) {
    if (!sound) throwDamage("the table of compressed chunks is missing or damaged");
  };
  std::uint64_t begin = header.pointDataOffset + kOffsetBytes;
  auto table = file.ReadValue<std::uint64_t>(header.pointDataOffset);
  if (table == kOffsetAtEnd) table = file.ReadValue<std::uint64_t>(file.Size() - kOffsetBytes);
  require(table >= begin && table <= file.Size() - kTableHeadBytes);
  const auto version = file.ReadValue<std::uint32_t>(table);
  const auto entries = file.ReadValue<std::uint32_t>(table + sizeof version);
  // Bounds the loop by the size of the compressed data before an entry is decoded, whatever count
  // the table claims.
  require(version == 0 && entries <= table - begin + 1);

  CompressedBytes bytes(file, table + kTableHeadBytes, file.Size());
  ArithmeticDecoder decoder(bytes);
  IntegerCorrector corrector(32, 2);
  std::vector<LazChunk> chunks;
  std::uint64_t pointsLeft = header.pointCount;
  std::uint32_t points = 0;
  std::uint32_t length = 0;
  // `begin` also moves past entries without points, since `continue` still runs the increment.
  for (std::uint32_t i = 0; i < entries; ++i, begin += length) {
    // 120,000 points in chunks of 50,000 give 50,000, 50,000 and 20,000, then 0 for further
    // entries. The stream holds only lengths in that case; otherwise counts and lengths alternate,
    // each corrected from the entry before.
    points = pointsPerChunk > 0 ? std::min(pointsPerChunk, pointsLeft)
                                : corrector.Read(decoder, points, 0);
    length = corrector.Read(decoder, length, 1);
    // Keeps the chunks in front of the table and their points within the header's total.
    require(points <= pointsLeft && length <= table - begin);
    if (points == 0) continue;
    // Even a chunk of one point has to hold its plain record and a stream.
    require(length >= header.recordLength + kShortestStreamBytes);
    chunks.push_back({begin, begin + length, points});
    pointsLeft -= points;
  }
  require(pointsLeft == 0);
  return chunks;
}

}  // namespace

LazLayout readLazLayout(ScanFile& file, const LasHeader& header) {
  BinaryReader reader(*header.compression);
  const auto compressor = reader.Read<Compressor>();
  const auto coder = reader.Read<std::uint16_t>();
  reader.Skip(kWriterVersionAndOptionBytes);
  const auto chunkSize = reader.Read<std::uint32_t>();
  if (!reader.Skip(kReservedBytes)) throwDamage("the description of the compression is cut short");

  LazLayout layout;
  if (compressor == Compressor::None) return layout;
  if (compressor > Compressor::Chunked) throwDamage("unknown compressor ", compressor);
  if (coder != kArithmeticCoder) throwDamage("unknown entropy coder ", coder);
  layout.compressed = true;
  layout.items = readItems(reader, header);
  layout.firstChunkOffset = header.pointDataOffset;
  layout.pointsPerChunk = header.pointCount;
  // A pointwise file has no table: all its points form one chunk that starts right at the point
  // data.
  if (compressor == Compressor::Pointwise || header.pointCount == 0) return layout;

  layout.firstChunkOffset += kOffsetBytes;
  layout.pointsPerChunk = chunkSize == kVariableChunkSize ? 0 : chunkSize;
  // When this throws, `chunks` stays empty, which makes LazDecoder go from chunk to chunk by
  // offset and count.
  try {
    layout.chunks = readChunkTable(file, header, layout.pointsPerChunk);
  } catch (const std::runtime_error&) {
    // Chunks of one size can do without their table.
    if (layout.pointsPerChunk == 0) throw;
  }
  return layout;
}

}  // namespace quiltmere::core
