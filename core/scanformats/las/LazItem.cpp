/*
 * Decodes the records of a compressed chunk item by item, each item working from its own copy of
 * the previous record. makeRecordDecoder chooses between two drivers: a template that joins point,
 * time and colour decoders of one version in a single loop, and a list of virtual decoders for
 * other mixes. All items draw on one arithmetic stream, so they have to be decoded in record order
 * and no record can be skipped. Their state starts from the chunk's plain first record and lasts
 * for that chunk.
 */
#include "core/scanformats/las/LazItem.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "core/scanformats/las/LasHeader.h"
#include "core/scanformats/las/LazColorItem.h"
#include "core/scanformats/las/LazPointItem.h"
#include "core/scanformats/las/LazTimeItem.h"

namespace quiltmere::core {
namespace {

constexpr std::uint32_t kByteValues = 256;

// Extra bytes in version 1: each is corrected from the same byte of the previous record, with its
// position in the item as the context.
class BytesDecoderV1 : public LazItemDecoderOf<BytesDecoderV1> {
 public:
  BytesDecoderV1(const char* first, std::size_t size)
      : bytes_(first, first + size), corrector_(8, size) {}

  void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      item[i] = bytes_[i] = corrector_.Read(decoder, bytes_[i], i);
    }
  }

 private:
  std::vector<std::uint8_t> bytes_;
  IntegerCorrector corrector_;
};

// Extra bytes in version 2: the symbol is a difference that is added modulo 256, so 250 and a
// symbol of 10 give 4.
class BytesDecoderV2 : public LazItemDecoderOf<BytesDecoderV2> {
 public:
  BytesDecoderV2(const char* first, std::size_t size)
      : bytes_(first, first + size), changes_(size, SymbolModel(kByteValues)) {}

  void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      item[i] = bytes_[i] += decoder.ReadSymbol(changes_[i]);
    }
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<SymbolModel> changes_;
};

// The descriptor is read outright, the offset by one of four cases, and the other fields as
// corrections of the previous record's. The fields lie unaligned, so the packet is kept as bytes
// and not as a struct.
class WavePacketDecoder : public LazItemDecoderOf<WavePacketDecoder> {
 public:
  explicit WavePacketDecoder(const char* first) {
    std::copy(first, first + packet_.size(), packet_.begin());
  }

  void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    char* packet = packet_.data();
    packet[kDescriptor] = decoder.ReadSymbol(descriptors_);
    // Both values come from the previous record. The size may be replaced only after this, because
    // an adjacent packet starts where the last one ended.
    storeValue(packet + kOffset, NextOffset(decoder, loadValue<std::uint64_t>(packet + kOffset),
                                            loadValue<std::uint32_t>(packet + kSize)));
    correct(decoder, packet + kSize, sizes_, 0);
    correct(decoder, packet + kLocation, locations_, 0);
    // The three floats are corrected as 32-bit integers, by their bit patterns, so nothing is
    // rounded. Each axis has its own context.
    for (int axis = 0; axis < 3; ++axis)
      correct(decoder, packet + kDirection + axis * sizeof(float), directions_, axis);
    std::copy(packet_.begin(), packet_.end(), item);
  }

 private:
  enum Field : std::size_t {
    kDescriptor = 0,
    kOffset = 1,
    kSize = 9,
    kLocation = 13,
    kDirection = 17
  };
  // The values are the symbols of the stream, so their order is fixed. The last one is their
  // count.
  enum OffsetCase : std::uint32_t { kSame, kAdjacent, kNear, kFar, kOffsetCases };

  [[gnu::always_inline]] static void correct(ArithmeticDecoder& decoder, char* field,
                                             IntegerCorrector& corrector, std::size_t context) {
    storeValue(field, corrector.Read(decoder, loadValue<std::uint32_t>(field), context));
  }

  // The previous case chooses the model for this one. From an offset of 1000 and a size of 256,
  // kAdjacent gives 1256, and kNear with a jump of -56 gives 944.
  [[gnu::always_inline]] std::uint64_t NextOffset(ArithmeticDecoder& decoder, std::uint64_t offset,
                                                  std::uint32_t size) {
    lastCase_ = decoder.ReadSymbol(cases_[lastCase_]);
    if (lastCase_ == kSame) return offset;
    if (lastCase_ == kAdjacent) return offset + size;
    if (lastCase_ == kFar) return decoder.ReadRaw64();
    // Only this case changes lastJump_, so a jump is predicted from the last near one, however
    // many other cases lie between.
    lastJump_ = static_cast<std::int32_t>(jumps_.Read(decoder, lastJump_));
    return offset + lastJump_;
  }

  SymbolModel descriptors_{kByteValues};
  std::vector<SymbolModel> cases_{kOffsetCases, SymbolModel(kOffsetCases)};
  IntegerCorrector jumps_{32, 1}, sizes_{32, 1}, locations_{32, 1}, directions_{32, 3};
  std::array<char, las::kWavePacketBytes> packet_;
  std::uint32_t lastCase_ = kSame;
  std::int32_t lastJump_ = 0;
};

// The layout has limited versions to 1 and 2, and wave packets to 1, so what isn't old here is
// version 2.
std::unique_ptr<LazItemDecoder> makeItemDecoder(const LazItem& item, const char* first) {
  const bool old = item.version == 1;
  switch (item.type) {
    case LazItemType::Point:
      if (old) return std::make_unique<laz::PointDecoderV1>(first);
      return std::make_unique<laz::PointDecoderV2>(first);
    case LazItemType::Time:
      if (old) return std::make_unique<laz::TimeDecoderV1>(first);
      return std::make_unique<laz::TimeDecoderV2>(first);
    case LazItemType::Color:
      if (old) return std::make_unique<laz::ColorDecoderV1>(first);
      return std::make_unique<laz::ColorDecoderV2>(first);
    case LazItemType::WavePacket:
      return std::make_unique<WavePacketDecoder>(first);
    case LazItemType::Bytes:
      break;
  }
  if (old) return std::make_unique<BytesDecoderV1>(first, item.size);
  return std::make_unique<BytesDecoderV2>(first, item.size);
}

/// Any items, each decoded through a call of its own.
class ItemByItem final : public LazRecordDecoder {
 public:
  ItemByItem(const std::vector<LazItem>& items, const char* first) {
    for (const LazItem& item : items) {
      // At this point recordBytes_ is the sum of the sizes before the item: items of 20, 8 and 5
      // bytes get offsets 0, 20 and 28.
      items_.push_back({makeItemDecoder(item, first + recordBytes_), recordBytes_});
      recordBytes_ += item.size;
    }
  }

  void Decode(ArithmeticDecoder& decoder, char* records, std::uint64_t count) override {
    for (; count > 0; --count, records += recordBytes_) {
      for (const Item& item : items_) item.decoder->Decode(decoder, records + item.offset);
    }
  }

 private:
  struct Item {
    std::unique_ptr<LazItemDecoder> decoder;
    /// In a record.
    std::size_t offset;
  };

  std::vector<Item> items_;
  std::size_t recordBytes_ = 0;
};

/// The items of the usual records, in one function: the decoder's state stays in registers from
/// one record to the next.
template <class... Items>
class RecordDecoderOf final : public LazRecordDecoder {
 public:
  explicit RecordDecoderOf(const char* first)
      : RecordDecoderOf(first, std::index_sequence_for<Items...>()) {}

  void Decode(ArithmeticDecoder& stream, char* records, std::uint64_t count) override {
    ArithmeticDecoder decoder = stream;
    for (; count > 0; --count, records += kRecordBytes) {
      DecodeRecord(decoder, records, std::index_sequence_for<Items...>());
    }
    // The next batch of the chunk and the check of its end go on from `stream`, so the copy has to
    // be written back.
    stream = decoder;
  }

 private:
  static constexpr std::size_t kSizes[] = {Items::kBytes...};
  static constexpr std::size_t kRecordBytes = (Items::kBytes + ...);

  // For sizes of 20, 8 and 6 bytes, index 2 gives 28.
  static constexpr std::size_t OffsetOf(std::size_t index) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) offset += kSizes[i];
    return offset;
  }

  template <std::size_t... Index>
  RecordDecoderOf(const char* first, std::index_sequence<Index...>)
      : items_(first + OffsetOf(Index)...) {}

  // The comma fold runs from left to right, which is the order of the items in the stream.
  template <std::size_t... Index>
  [[gnu::always_inline]] void DecodeRecord(ArithmeticDecoder& decoder, char* record,
                                           std::index_sequence<Index...>) {
    (std::get<Index>(items_).DecodeItem(decoder, record + OffsetOf(Index)), ...);
  }

  std::tuple<Items...> items_;
};

/// The items of a format without extra bytes or wave packets, all in one version.
template <class Point, class Time, class Color>
std::unique_ptr<LazRecordDecoder> makeUsualRecordDecoder(const std::vector<LazItem>& items,
                                                         const char* first) {
  const auto has = [&](LazItemType type) {
    return std::any_of(items.begin(), items.end(),
                       [type](const LazItem& item) { return item.type == type; });
  };
  // Only the presence of an item is looked up. Its place is fixed as point, time, colour, which
  // the layout has checked.
  const bool time = has(LazItemType::Time);
  if (has(LazItemType::Color)) {
    if (time) return std::make_unique<RecordDecoderOf<Point, Time, Color>>(first);
    return std::make_unique<RecordDecoderOf<Point, Color>>(first);
  }
  if (time) return std::make_unique<RecordDecoderOf<Point, Time>>(first);
  return std::make_unique<RecordDecoderOf<Point>>(first);
}

}  // namespace

std::unique_ptr<LazRecordDecoder> makeRecordDecoder(const std::vector<LazItem>& items,
                                                    const char* first) {
  // There is a first item, since each layout of compressed points starts with the point item.
  const int version = items.front().version;
  const bool usual = std::all_of(items.begin(), items.end(), [version](const LazItem& item) {
    return item.version == version &&
           (item.type == LazItemType::Point || item.type == LazItemType::Time ||
            item.type == LazItemType::Color);
  });
  // A single item of another version is enough to end up here, as the templates take all their
  // types from one version.
  if (!usual) return std::make_unique<ItemByItem>(items, first);
  if (version == 1) {
    return makeUsualRecordDecoder<laz::PointDecoderV1, laz::TimeDecoderV1, laz::ColorDecoderV1>(
        items, first);
  }
  return makeUsualRecordDecoder<laz::PointDecoderV2, laz::TimeDecoderV2, laz::ColorDecoderV2>(
      items, first);
}

}  // namespace quiltmere::core
