#pragma once

#include <array>
#include <cstddef>

#include "core/scanformats/las/LasHeader.h"
#include "core/scanformats/las/LazItem.h"

// A time is coded as the 64-bit integer with the same bits. Pulses come at a steady rate, so the
// step to the next time is predicted as a multiple of a stride.

namespace quiltmere::core::laz {

struct TimeSequence {
  static constexpr int kOutliersForNewStride = 4;

  /// Reads a step, takes it and gives it.
  [[gnu::always_inline]] std::int32_t Advance(ArithmeticDecoder& decoder, IntegerCorrector& steps,
                                              std::uint32_t prediction, std::size_t context) {
    const auto step = static_cast<std::int32_t>(steps.Read(decoder, prediction, context));
    time += step;
    return step;
  }

  std::uint32_t Strides(int count) const {
    return static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(stride);
  }

  void SetStride(std::int32_t step) {
    stride = step;
    outliers = 0;
  }

  void NoteOutlier(std::int32_t step) {
    if (++outliers == kOutliersForNewStride) SetStride(step);
  }

  std::uint64_t time = 0;
  std::int32_t stride = 0;
  int outliers = 0;
};

class TimeDecoderV1 : public LazItemDecoderOf<TimeDecoderV1> {
 public:
  static constexpr std::size_t kBytes = las::kTimeBytes;

  explicit TimeDecoderV1(const char* first) : sequence_{loadValue<std::uint64_t>(first)} {}

  [[gnu::always_inline]] void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    sequence_.stride == 0 ? DecodeIdle(decoder) : DecodeStriding(decoder);
    storeValue(item, sequence_.time);
  }

 private:
  enum IdleSymbol { kStillIdle, kFirstStride, kIdleJump, kIdleSymbols };
  /// Lower symbols are numbers of strides.
  enum StrideSymbol { kMostStrides = 509, kJump, kUnchanged, kStrideSymbols };

  [[gnu::always_inline]] void DecodeIdle(ArithmeticDecoder& decoder) {
    const int symbol = decoder.ReadSymbol(idleModel_);
    if (symbol == kFirstStride) sequence_.stride = sequence_.Advance(decoder, steps_, 0, 0);
    if (symbol == kIdleJump) sequence_.time = decoder.ReadRaw64();
  }

  [[gnu::always_inline]] void DecodeStriding(ArithmeticDecoder& decoder) {
    const int symbol = decoder.ReadSymbol(strideModel_);
    const auto advance = [&](std::uint32_t prediction, std::size_t context)
        __attribute__((always_inline)) {
      return sequence_.Advance(decoder, steps_, prediction, context);
    };
    if (symbol == 0) {
      sequence_.NoteOutlier(advance(sequence_.stride / 4, 2));
    } else if (symbol == 1) {
      sequence_.SetStride(advance(sequence_.stride, 1));
    } else if (symbol <= kMostStrides) {
      const std::size_t context = symbol < 10 ? 3 : symbol < 50 ? 4 : 5;
      const std::int32_t step = advance(sequence_.Strides(symbol), context);
      if (symbol == kMostStrides) sequence_.NoteOutlier(step);
    } else if (symbol == kJump) {
      sequence_.time = decoder.ReadRaw64();
    }
  }

  SymbolModel idleModel_{kIdleSymbols};
  SymbolModel strideModel_{kStrideSymbols};
  IntegerCorrector steps_{32, 6};
  TimeSequence sequence_;
};

/// Follows up to four interleaved sequences of times.
class TimeDecoderV2 : public LazItemDecoderOf<TimeDecoderV2> {
 public:
  static constexpr std::size_t kBytes = las::kTimeBytes;

  explicit TimeDecoderV2(const char* first) {
    sequences_[0].time = loadValue<std::uint64_t>(first);
  }

  [[gnu::always_inline]] void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    for (std::size_t tries = 0; tries < sequences_.size(); ++tries) {
      const int switchBy = Active().stride == 0 ? DecodeIdle(decoder) : DecodeStriding(decoder);
      if (switchBy <= 0) return storeValue(item, Active().time);
      active_ = (active_ + switchBy) % sequences_.size();
    }
    throwDamage("a compressed time belongs to no sequence");
  }

 private:
  // The three symbols after those that open a sequence switch to another one.
  enum IdleSymbol { kStillIdle, kFirstStride, kIdleOpen, kIdleSymbols = kIdleOpen + 4 };
  /// Symbols up to `kMostStrides` are numbers of strides, and the ten after it go backwards.
  enum StrideSymbol {
    kMostStrides = 500,
    kMostStridesBack = 510,
    kUnchanged,
    kOpen,
    kStrideSymbols = kOpen + 4
  };
  static constexpr std::size_t kHighWordContext = 8;

  TimeSequence& Active() { return sequences_[active_]; }

  // These two give a positive number when the time is in the sequence that many further on.

  [[gnu::always_inline]] int DecodeIdle(ArithmeticDecoder& decoder) {
    const int symbol = decoder.ReadSymbol(idleModel_);
    if (symbol == kFirstStride) Active().SetStride(Active().Advance(decoder, steps_, 0, 0));
    if (symbol == kIdleOpen) OpenSequence(decoder);
    return symbol - kIdleOpen;
  }

  [[gnu::always_inline]] int DecodeStriding(ArithmeticDecoder& decoder) {
    const int symbol = decoder.ReadSymbol(strideModel_);
    if (symbol <= kMostStridesBack) {
      TimeSequence& sequence = Active();
      const int strides = symbol <= kMostStrides ? symbol : kMostStrides - symbol;
      const std::int32_t step =
          sequence.Advance(decoder, steps_, sequence.Strides(strides), ContextOf(symbol));
      if (symbol == 1) sequence.outliers = 0;
      if (symbol == 0 || symbol == kMostStrides || symbol == kMostStridesBack) {
        sequence.NoteOutlier(step);
      }
    }
    if (symbol == kOpen) OpenSequence(decoder);
    return symbol - kOpen;
  }

  static std::size_t ContextOf(int symbol) {
    if (symbol == 0) return 7;
    if (symbol == 1) return 1;
    if (symbol < 10) return 2;
    if (symbol < kMostStrides) return 3;
    if (symbol == kMostStrides) return 4;
    return symbol < kMostStridesBack ? 5 : 6;
  }

  [[gnu::always_inline]] void OpenSequence(ArithmeticDecoder& decoder) {
    const std::uint64_t high = steps_.Read(decoder, Active().time >> 32, kHighWordContext);
    active_ = newest_ = (newest_ + 1) % sequences_.size();
    Active() = {high << 32 | decoder.ReadRaw(32)};
  }

  SymbolModel idleModel_{kIdleSymbols};
  SymbolModel strideModel_{kStrideSymbols};
  IntegerCorrector steps_{32, 9};
  std::array<TimeSequence, 4> sequences_;
  std::size_t active_ = 0;
  std::size_t newest_ = 0;
};

}  // namespace quiltmere::core::laz
