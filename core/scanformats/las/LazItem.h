#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/scanformats/las/ArithmeticDecoder.h"

namespace quiltmere::core {

enum class LazItemType : std::uint16_t {
  Bytes = 0,
  Point = 6,
  Time = 7,
  Color = 8,
  WavePacket = 9
};

/// A run of bytes in every record, which is compressed by a method of its own.
struct LazItem {
  LazItemType type;
  std::size_t size;
  /// 1 or 2.
  int version = 0;
};

/// Decodes one item of the records of one chunk, in order. It keeps what it needs of the previous
/// record itself, so that nobody reads back bytes that have just been written: such a read waits
/// until the writes are through.
class LazItemDecoder {
 public:
  virtual ~LazItemDecoder() = default;

  /// Writes the item's bytes in the next record.
  virtual void Decode(ArithmeticDecoder& decoder, char* item) = 0;
};

/// Gives `Derived::DecodeItem` a copy of the decoder, which stays in registers as long as nothing
/// takes its address: what it calls with the decoder is inline.
template <class Derived>
class LazItemDecoderOf : public LazItemDecoder {
 public:
  void Decode(ArithmeticDecoder& stream, char* item) final {
    ArithmeticDecoder decoder = stream;
    static_cast<Derived*>(this)->DecodeItem(decoder, item);
    stream = decoder;
  }
};

/// Decodes the records of one chunk after its first, in order.
class LazRecordDecoder {
 public:
  virtual ~LazRecordDecoder() = default;

  /// Writes the next `count` records one after the other.
  virtual void Decode(ArithmeticDecoder& decoder, char* records, std::uint64_t count) = 0;
};

/// For records of these items, whose first in the chunk is `first`.
std::unique_ptr<LazRecordDecoder> makeRecordDecoder(const std::vector<LazItem>& items,
                                                    const char* first);

}  // namespace quiltmere::core
