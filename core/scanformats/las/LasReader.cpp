/*
 * Opens a LAS or LAZ file and hands out its uncompressed records in batches, plain ones straight
 * from the file and compressed ones through a LazDecoder. Opening sets the batch size and picks
 * one of these two paths, so no read can come before it. The caller then reads until a batch comes
 * back empty, and turns records into points one by one.
 */
#include "core/scanformats/las/LasReader.h"

#include <algorithm>

#include "core/scanformats/las/LazDecoder.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

constexpr std::size_t kIntensityOffset = 12;

}  // namespace

LasReader::LasReader(const Path& path) : file_(path), header_(readLasHeader(file_)) {}

// Defined here because the header only declares LazDecoder, and destroying its unique_ptr needs
// the full type.
LasReader::~LasReader() = default;

std::unique_ptr<LasReader> LasReader::Open(const Path& path, std::size_t batchBytes) {
  return reportDamage(path, [&]() -> std::unique_ptr<LasReader> {
    std::unique_ptr<LasReader> reader(new LasReader(path));
    if (reader->header_.pointFormat > las::kLastPointFormat) {
      logError("doesn't support LAS version 1.3 and 1.4: ", path, " has point format ",
               static_cast<int>(reader->header_.pointFormat));
      return nullptr;
    }
    reader->PrepareForPoints(batchBytes);
    return reader;
  });
}

void LasReader::PrepareForPoints(std::size_t batchBytes) {
  // Has to come first: it rules out a zero divisor below and a negative number of extra bytes in
  // the layout.
  if (header_.recordLength < header_.BaseRecordLength()) {
    throwDamage("the records are too short for point format ", header_.pointFormat);
  }
  batchPoints_ = std::max<std::size_t>(batchBytes / header_.recordLength, 1);
  if (header_.compression) {
    LazLayout layout = readLazLayout(file_, header_);
    if (layout.compressed) {
      decoder_ = std::make_unique<LazDecoder>(file_, header_, std::move(layout), batchPoints_);
    }
  }
  const std::uint64_t room = (file_.Size() - header_.pointDataOffset) / header_.recordLength;
  // ReadPlainRecords relies on this to stay within the file. A compressed count has no fixed
  // relation to the size.
  if (!decoder_ && header_.pointCount > room) {
    throwDamage("the file is cut short: it holds ", room, " of ", header_.pointCount, " points");
  }
}

std::uint64_t LasReader::GetPlausiblePointCount() const {
  // Counts on at least one byte per point: 5 billion claimed points in a file of 2,000,000 bytes
  // give 2,000,000.
  return std::min(header_.pointCount, file_.Size());
}

bool LasReader::ReadRecords(std::string& records) {
  return reportDamage(file_.GetPath(), [&] {
    decoder_ ? decoder_->ReadRecords(records) : ReadPlainRecords(records);
    return true;
  });
}

void LasReader::ReadPlainRecords(std::string& records) {
  const std::size_t length = header_.recordLength;
  const std::uint64_t count = std::min(header_.pointCount - plainRecordsRead_, batchPoints_);
  file_.Read(header_.pointDataOffset + plainRecordsRead_ * length, count * length, records);
  plainRecordsRead_ += count;
}

LasPoint LasReader::Decode(const char* record) const {
  LasPoint point;
  for (int axis = 0; axis < 3; ++axis) {
    const auto stored = loadValue<std::int32_t>(record + axis * sizeof(std::int32_t));
    // A stored 123456 with scale 0.01 and offset 1000 gives 2234.56.
    point.position[axis] = stored * header_.scale[axis] + header_.offset[axis];
  }
  point.intensity = loadValue<std::uint16_t>(record + kIntensityOffset);
  record += las::kCoreBytes;
  if (header_.HasTime()) {
    point.time = loadValue<double>(record);
    record += las::kTimeBytes;
  }
  if (header_.HasColor()) std::memcpy(point.color.data(), record, las::kColorBytes);
  return point;
}

}  // namespace quiltmere::core
