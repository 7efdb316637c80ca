#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/scanformats/ScanFile.h"

// The entropy coder of LAZ. Each constant here is part of the format: an encoder has adapted its
// models in exactly this way.

namespace quiltmere::core {

/// Learns how often a bit is 0.
class BitModel {
 private:
  friend class ArithmeticDecoder;
  static constexpr int kPrecision = 13;

  void Adapt();

  std::uint32_t zeros_ = 1;
  std::uint32_t total_ = 2;
  std::uint32_t zeroProbability_ = 1U << (kPrecision - 1);
  std::uint32_t period_ = 4;
  std::uint32_t untilAdaptation_ = period_;
};

/// Learns how often each of the symbols below `size` occurs. A chunk leaves most of its models
/// unused, so the tables are made on first use.
class SymbolModel {
 public:
  explicit SymbolModel(std::uint32_t size) : size_(size) {}

 private:
  friend class ArithmeticDecoder;
  static constexpr int kPrecision = 15;

  void Start();
  void Adapt();
  void ComputeBoundaries();

  /// A symbol's share of the range: its first position and the first of the next symbol, which
  /// is `kBeyondLast` for the last one.
  struct Bounds {
    std::uint16_t low;
    std::uint16_t high;
  };
  /// Read in one load, since the decoder's next step waits for it.
  struct Share {
    Bounds bounds;
    std::uint16_t symbol;
  };
  static constexpr std::uint16_t kBeyondLast = 0xFFFF;
  static constexpr std::uint32_t kHighestPosition = 32831;
  /// The largest models of the format have 516 symbols.
  static constexpr int kFinestIndexShift = 5;
  static constexpr std::size_t kLongestIndex = (kHighestPosition >> kFinestIndexShift) + 1;

  std::uint32_t size_;
  std::uint32_t period_ = 0;
  std::uint32_t untilAdaptation_ = 0;
  /// Of the tallies.
  std::uint32_t total_ = 0;
  int indexShift_ = 0;
  std::vector<std::uint16_t> tallies_;
  /// By symbol.
  std::vector<Bounds> bounds_;
  /// From the leading bits of a position to the share of the lowest symbol that it can belong to.
  std::vector<Share> index_;
};

/// The bytes of a stream in a range of a file, fetched a window at a time. Throws rather than read
/// beyond that range.
class CompressedBytes {
 public:
  CompressedBytes(ScanFile& file, std::uint64_t begin, std::uint64_t end)
      : file_(file), fetchedUpTo_(begin), end_(end) {}
  CompressedBytes(const CompressedBytes&) = delete;
  CompressedBytes& operator=(const CompressedBytes&) = delete;

  struct Window {
    const char* begin;
    const char* end;
  };
  /// The next bytes; those before are invalid from then on.
  Window Fetch();
  std::uint64_t GetFetchedUpTo() const { return fetchedUpTo_; }

 private:
  ScanFile& file_;
  std::uint64_t fetchedUpTo_;
  std::uint64_t end_;
  std::string window_;
};

/// Decodes a stream of compressed bytes. Its state is a few words, and the time of a read is
/// that of its chain of dependent steps: record decoders work on a copy of their own, which the
/// compiler keeps in registers, whereas through a reference every byte they store might have
/// changed it. So the reads are always inline, since a call would put the copy back in memory.
class ArithmeticDecoder {
 public:
  /// The bytes must outlive the decoder and its copies. A copy goes on from where the original
  /// stands, and only one of them may go on.
  explicit ArithmeticDecoder(CompressedBytes& bytes);

  /// The offset in the file of the first byte that has not been used.
  std::uint64_t GetOffset() const { return bytes_->GetFetchedUpTo() - (windowEnd_ - next_); }

  [[gnu::always_inline]] std::uint32_t ReadBit(BitModel& model) {
    const std::uint32_t zeroShare = model.zeroProbability_ * (range_ >> BitModel::kPrecision);
    const bool one = position_ >= zeroShare;
    if (one) {
      position_ -= zeroShare;
      range_ -= zeroShare;
    } else {
      range_ = zeroShare;
      ++model.zeros_;
    }
    Refill();
    if (__builtin_expect(--model.untilAdaptation_ == 0, 0)) model.Adapt();
    return one;
  }

  [[gnu::always_inline]] std::uint32_t ReadSymbol(SymbolModel& model) {
    // Starting a model and adapting it are rare, and kept out of the reads' way.
    if (__builtin_expect(model.period_ == 0, 0)) model.Start();
    const std::uint32_t unit = range_ >> SymbolModel::kPrecision;
    const std::uint32_t scaled = position_ / unit;
    SymbolModel::Share share = model.index_[scaled >> model.indexShift_];
    if (scaled >= share.bounds.high) {
      std::uint32_t symbol = share.symbol + 1;
      while (model.bounds_[symbol].high <= scaled) ++symbol;
      share = {model.bounds_[symbol], static_cast<std::uint16_t>(symbol)};
    }
    const std::uint32_t symbol = share.symbol;

    const std::uint32_t low = share.bounds.low * unit;
    const std::uint32_t high =
        share.bounds.high == SymbolModel::kBeyondLast ? range_ : share.bounds.high * unit;
    position_ -= low;
    range_ = high - low;
    Refill();
    ++model.tallies_[symbol];
    if (__builtin_expect(--model.untilAdaptation_ == 0, 0)) model.Adapt();
    return symbol;
  }

  /// A number of 1 to 32 bits that was stored without a model.
  [[gnu::always_inline]] std::uint32_t ReadRaw(int bits) {
    if (bits <= kMostRawBitsAtOnce) return ReadFewRaw(bits);
    const std::uint32_t low = ReadFewRaw(16);
    return ReadFewRaw(bits - 16) << 16 | low;
  }
  [[gnu::always_inline]] std::uint64_t ReadRaw64() {
    const std::uint64_t low = ReadRaw(32);
    return std::uint64_t{ReadRaw(32)} << 32 | low;
  }

 private:
  static constexpr std::uint32_t kLowestRange = 1U << 24;
  static constexpr int kMostRawBitsAtOnce = 19;

  [[gnu::always_inline]] std::uint32_t ReadFewRaw(int bits) {
    range_ >>= bits;
    const std::uint32_t value = position_ / range_;
    if (value >> bits != 0) throwDamage("compressed data holds an impossible value");
    position_ -= value * range_;
    Refill();
    return value;
  }

  [[gnu::always_inline]] void Refill() {
    if (range_ >= kLowestRange) return;
    // In locals, which a fetch cannot change, so that the compiler keeps them in registers.
    std::uint32_t range = range_;
    std::uint32_t position = position_;
    do {
      position = position << 8 | NextByte();
      range <<= 8;
    } while (range < kLowestRange);
    range_ = range;
    position_ = position;
  }
  [[gnu::always_inline]] std::uint8_t NextByte() {
    if (__builtin_expect(next_ == windowEnd_, 0)) {
      const CompressedBytes::Window window = bytes_->Fetch();
      next_ = window.begin;
      windowEnd_ = window.end;
    }
    return static_cast<std::uint8_t>(*next_++);
  }

  std::uint32_t range_ = ~0U;
  /// Always below `range_`, whatever the input. All indexing relies on that.
  std::uint32_t position_ = 0;
  const char* next_ = nullptr;
  const char* windowEnd_ = nullptr;
  CompressedBytes* bytes_;
};

/// Reads integers that are stored as their difference from a prediction. All arithmetic wraps
/// round, and the caller keeps as many low bits as its field has.
class IntegerCorrector {
 public:
  IntegerCorrector(int width, std::size_t contexts);

  [[gnu::always_inline]] std::uint32_t Read(ArithmeticDecoder& decoder, std::uint32_t prediction,
                                            std::size_t context = 0) {
    lastClass_ = decoder.ReadSymbol(classModels_[context]);
    return prediction + ReadDifference(decoder);
  }

  /// About the number of bits in the last difference.
  std::uint32_t GetLastClass() const { return lastClass_; }

 private:
  [[gnu::always_inline]] std::uint32_t ReadDifference(ArithmeticDecoder& decoder) {
    const int bits = static_cast<int>(lastClass_);
    if (bits == 0) return decoder.ReadBit(smallModel_);
    if (bits == kExtremeClass) return 1U << 31;

    std::uint32_t code = decoder.ReadSymbol(detailModels_[bits - 1]);
    if (const int rawBits = bits - kMostModelledBits; rawBits > 0) {
      code = code << rawBits | decoder.ReadRaw(rawBits);
    }
    // The upper half of a class's codes are its positive differences.
    return code >= 1U << (bits - 1) ? code + 1 : code - ((1U << bits) - 1);
  }

  static constexpr int kMostModelledBits = 8;
  /// The class whose only difference is the lowest 32-bit integer.
  static constexpr int kExtremeClass = 32;

  std::vector<SymbolModel> classModels_;
  BitModel smallModel_;
  /// For the classes from 1 up.
  std::vector<SymbolModel> detailModels_;
  std::uint32_t lastClass_ = 0;
};

}  // namespace quiltmere::core
