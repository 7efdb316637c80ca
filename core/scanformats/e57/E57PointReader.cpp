/*
 * Reads the points of one scan in batches and hands out each selected field as a column of
 * doubles. A caller opens a reader, selects its fields, and then calls `Read` until it returns 0.
 * `Read` fetches packets until each stream has enough bits for the batch, and each data packet
 * feeds all streams at once. Fields must be selected before the first `Read`, since a packet's
 * bytes go only to the streams that exist by then.
 */
#include "core/scanformats/e57/E57PointReader.h"

#include <algorithm>

#include "foundation/storage/BinaryReader.h"

namespace quiltmere::core {
namespace {

enum class PacketType : std::uint8_t { Index = 0, Data = 1, Empty = 2 };

constexpr std::uint8_t kRecordSectionId = 1;
constexpr std::size_t kSectionHeaderBytes = 32;
constexpr std::size_t kSectionReservedBytes = 7;
/// The type, flags, and the packet's length less one.
constexpr std::size_t kPacketHeadBytes = 4;
constexpr std::size_t kPacketLengthOffset = 2;
constexpr std::uint64_t kBatchRecords = 4096;
/// Lets the last value be loaded as whole words.
constexpr std::size_t kPaddingBytes = 16;

/// The `bits` bits, up to 64, that begin at bit `position`; lowest first.
std::uint64_t loadBits(const char* bytes, std::size_t position, int bits) {
  const char* const first = bytes + position / 8;
  const int shift = position % 8;
  std::uint64_t value = loadValue<std::uint64_t>(first) >> shift;
  // A wide value can reach into the next word. With a shift of 7 and 60 bits, the first word gives
  // 57 bits and the next one the top 3. The shift is at least 1 here, so the left shift stays
  // below 64.
  if (shift + bits > 64) value |= loadValue<std::uint64_t>(first + sizeof value) << (64 - shift);
  // Shifting a 64-bit number by 64 is undefined, so a full word goes without a mask.
  return bits == 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

// The values must begin at a whole byte, since the caller can pass only a byte address.
template <class Float>
void unpackFloats(const char* bytes, E57PointReader::Column& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = loadValue<Float>(bytes + i * sizeof(Float));
  }
}

void unpackIntegers(const char* bytes, std::size_t position, const E57Field& field,
                    E57PointReader::Column& values) {
  for (double& value : values) {
    // The sum is unsigned, so it may wrap, and is then taken as signed. A minimum of -5 and stored
    // bits of 3 give -2, which a scale of 0.5 and an offset of 10 turn into 9.
    const std::uint64_t raw = loadBits(bytes, position, field.bits) + field.rawMinimum;
    value = static_cast<std::int64_t>(raw) * field.scale + field.offset;
    position += field.bits;
  }
}

}  // namespace

bool E57PointReader::Stream::Holds(std::size_t count) const {
  // With 3 bytes pending and 5 bits used, a 7-bit field holds two values (19 of 24 bits) but not
  // three (26). A field of 0 bits holds any number, so it never waits for a packet.
  return usedBits + count * field.bits <= pending.size() * 8;
}

// The caller must have seen `Holds(count)` return true.
void E57PointReader::Stream::Unpack(std::size_t count) {
  values.resize(count);
  if (field.encoding == E57Field::Encoding::Integer) {
    pending.append(kPaddingBytes, '\0');
    unpackIntegers(pending.data(), usedBits, field, values);
    // The padding has to go again, because the next packet's bytes must follow directly on the
    // last real ones.
    pending.resize(pending.size() - kPaddingBytes);
  } else {
    (field.bits == 32 ? unpackFloats<float> : unpackFloats<double>)(&pending[usedBits / 8], values);
  }
  usedBits += count * field.bits;
  // Only when it halves the bytes: a writer may send one field far ahead of the others.
  if (usedBits / 8 >= pending.size() / 2) {
    // A byte that is partly used stays: after 21 used bits, 2 bytes are dropped and 5 used bits
    // remain.
    pending.erase(0, usedBits / 8);
    usedBits %= 8;
  }
}

E57PointReader::E57PointReader(E57Pages& pages, const E57Scan& scan)
    : pages_(pages), scan_(scan), recordsLeft_(scan.recordCount) {
  const std::uint64_t start = E57Pages::ToLogical(scan.sectionOffset);
  pages_.Read(start, kSectionHeaderBytes, packet_);
  BinaryReader header(packet_);
  const auto id = header.Read<std::uint8_t>();
  header.Skip(kSectionReservedBytes);
  const auto length = header.Read<std::uint64_t>();
  nextPacket_ = E57Pages::ToLogical(header.Read<std::uint64_t>());
  sectionEnd_ = start + length;
  // The read above succeeded, so `start` lies inside the file and the subtraction cannot wrap. A
  // scan without points needs no packet behind the header.
  if (id != kRecordSectionId || length > pages_.LogicalSize() - start ||
      (recordsLeft_ > 0 && nextPacket_ < start + kSectionHeaderBytes)) {
    throwDamage("the header of a scan's points is damaged");
  }

  std::uint64_t recordBits = 0;
  for (const E57Field& field : scan.fields) recordBits += field.bits;
  // Stops an impossible count before any points are read. A section of 100 bytes has room for at
  // most 40 records of 20 bits. The lower limit of 1 prevents a division by 0 when the fields take
  // no bits.
  if (recordsLeft_ > length * 8 / std::max<std::uint64_t>(recordBits, 1)) {
    throwDamage("a scan is too short for its ", recordsLeft_, " points");
  }
}

std::unique_ptr<E57PointReader> E57PointReader::Open(E57File& file, const E57Scan& scan) {
  return reportDamage(file.pages_.GetPath(), [&] {
    return std::unique_ptr<E57PointReader>(new E57PointReader(file.pages_, scan));
  });
}

// Null when the scan has no such field or the field is text. Each successful `Read` replaces the
// content of the column.
const E57PointReader::Column* E57PointReader::Select(std::string_view fieldName) {
  const E57Field* field = scan_.FindField(fieldName);
  if (!field || field->encoding == E57Field::Encoding::Text) return nullptr;
  // The field's position in the scan's list is also the position of its piece in each data packet.
  streams_.push_back({*field, static_cast<std::size_t>(field - scan_.fields.data())});
  return &streams_.back().values;
}

// Returns the number of records now in the columns, or none after damage. A scan of 10,000 points
// gives 4096, 4096, 1808 and then 0.
std::optional<std::size_t> E57PointReader::Read() {
  return reportDamage(pages_.GetPath(), [this] {
    const std::size_t count = std::min(recordsLeft_, kBatchRecords);
    // Packets fetched for one stream fill the others too, so a later stream may need none of its
    // own.
    for (Stream& stream : streams_) {
      while (!stream.Holds(count)) ReadPacket();
      stream.Unpack(count);
    }
    recordsLeft_ -= count;
    return std::optional(count);
  });
}

void E57PointReader::ReadPacket() {
  if (nextPacket_ >= sectionEnd_) throwDamage("a scan has fewer points than it claims");
  pages_.Read(nextPacket_, kPacketHeadBytes, packet_);
  const auto type = loadValue<PacketType>(packet_.data());
  // The sum is wider than 16 bits, since a stored 65535 means 65536 bytes.
  const std::size_t length = loadValue<std::uint16_t>(&packet_[kPacketLengthOffset]) + 1U;
  // The minimum length also makes each call move `nextPacket_` forward, so the loop in `Read` ends
  // at the latest when the section does.
  if (type > PacketType::Empty || length < kPacketHeadBytes || length > sectionEnd_ - nextPacket_) {
    throwDamage("the header of a packet of points is damaged");
  }
  if (type == PacketType::Data) {
    // This overwrites the packet's head, which is why type and length were taken out before.
    // Packets of the other types are skipped by their length.
    pages_.Read(nextPacket_ + kPacketHeadBytes, length - kPacketHeadBytes, packet_);
    DistributeDataPacket();
  }
  nextPacket_ += length;
}

// The packet holds a count, that many lengths, and then the pieces themselves, one for each field
// of the scan.
void E57PointReader::DistributeDataPacket() {
  BinaryReader reader(packet_);
  std::vector<std::uint16_t> lengths;
  reader.ReadArray(lengths, reader.Read<std::uint16_t>());
  std::vector<std::string_view> pieces;
  for (const std::uint16_t length : lengths) {
    // What the reader has left tells where the next piece begins. The views point into `packet_`
    // and are valid only until the next read.
    pieces.push_back(std::string_view(packet_).substr(packet_.size() - reader.Remaining(), length));
    reader.Skip(length);
  }
  // This comes before any stream takes its bytes, so a packet that does not match adds nothing.
  if (!reader.Ok() || pieces.size() != scan_.fields.size()) {
    throwDamage("a packet of points does not match the fields of its scan");
  }
  // Appending joins a value whose bits are split between two packets. Pieces of fields that were
  // not selected are dropped.
  for (Stream& stream : streams_) stream.pending += pieces[stream.index];
}

}  // namespace quiltmere::core
