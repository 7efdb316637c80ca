#pragma once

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
  void ComputeBoundaries(std::uint32_t total);

  std::uint32_t size_;
  std::uint32_t period_ = 0;
  std::uint32_t untilAdaptation_ = 0;
  int indexShift_ = 0;
  std::vector<std::uint16_t> tallies_;
  /// Where each symbol's share of the range begins, and one more that no position reaches.
  std::vector<std::uint16_t> boundaries_;
  /// From the leading bits of a position to the lowest symbol that it can belong to.
  std::vector<std::uint16_t> index_;
};

/// Decodes the stream in a range of a file. Throws rather than read beyond that range.
class ArithmeticDecoder {
 public:
  ArithmeticDecoder(ScanFile& file, std::uint64_t begin, std::uint64_t end);
  ArithmeticDecoder(const ArithmeticDecoder&) = delete;
  ArithmeticDecoder& operator=(const ArithmeticDecoder&) = delete;

  /// The offset in the file of the first byte that has not been used.
  std::uint64_t GetOffset() const { return fetchedUpTo_ - (windowEnd_ - next_); }

  std::uint32_t ReadBit(BitModel& model) {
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
    if (--model.untilAdaptation_ == 0) model.Adapt();
    return one;
  }

  std::uint32_t ReadSymbol(SymbolModel& model) {
    if (model.period_ == 0) model.Start();
    const std::uint32_t unit = range_ >> SymbolModel::kPrecision;
    const std::uint32_t scaled = position_ / unit;
    std::uint32_t symbol = model.index_[scaled >> model.indexShift_];
    while (model.boundaries_[symbol + 1] <= scaled) ++symbol;

    const std::uint32_t low = model.boundaries_[symbol] * unit;
    const std::uint32_t high =
        symbol + 1 == model.size_ ? range_ : model.boundaries_[symbol + 1] * unit;
    position_ -= low;
    range_ = high - low;
    Refill();
    ++model.tallies_[symbol];
    if (--model.untilAdaptation_ == 0) model.Adapt();
    return symbol;
  }

  /// A number of 1 to 32 bits that was stored without a model.
  std::uint32_t ReadRaw(int bits);
  std::uint64_t ReadRaw64();

 private:
  static constexpr std::uint32_t kLowestRange = 1U << 24;

  void Refill() {
    for (; range_ < kLowestRange; range_ <<= 8) position_ = position_ << 8 | NextByte();
  }
  std::uint8_t NextByte() {
    if (next_ == windowEnd_) Fetch();
    return static_cast<std::uint8_t>(*next_++);
  }
  void Fetch();

  std::uint32_t range_ = ~0U;
  /// Always below `range_`, whatever the input. All indexing relies on that.
  std::uint32_t position_ = 0;
  const char* next_ = nullptr;
  const char* windowEnd_ = nullptr;
  ScanFile& file_;
  std::uint64_t fetchedUpTo_;
  std::uint64_t end_;
  std::string window_;
};

/// Reads integers that are stored as their difference from a prediction. All arithmetic wraps
/// round, and the caller keeps as many low bits as its field has.
class IntegerCorrector {
 public:
  IntegerCorrector(int width, std::size_t contexts);

  std::uint32_t Read(ArithmeticDecoder& decoder, std::uint32_t prediction,
                     std::size_t context = 0) {
    lastClass_ = decoder.ReadSymbol(classModels_[context]);
    return prediction + ReadDifference(decoder);
  }

  /// About the number of bits in the last difference.
  std::uint32_t GetLastClass() const { return lastClass_; }

 private:
  std::uint32_t ReadDifference(ArithmeticDecoder& decoder);

  std::vector<SymbolModel> classModels_;
  BitModel smallModel_;
  /// For the classes from 1 up.
  std::vector<SymbolModel> detailModels_;
  std::uint32_t lastClass_ = 0;
};

}  // namespace quiltmere::core
