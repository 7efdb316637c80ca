#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/scanformats/las/LasHeader.h"
#include "core/scanformats/las/LazItem.h"

namespace quiltmere::core::laz {

constexpr std::uint32_t kColorByteValues = 256;

/// A colour is coded as six bytes, of which a mask names those that have changed.
using ColorBytes = std::array<std::uint8_t, las::kColorBytes>;
constexpr std::uint32_t kColorMasks = 1U << las::kColorBytes;

/// Writes bytes one at a time, as they were changed: a wider read of them would have to wait.
inline void storeBytes(char* to, const std::uint8_t* from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<char>(from[i]);
}

class ColorDecoderV1 : public LazItemDecoderOf<ColorDecoderV1> {
 public:
  static constexpr std::size_t kBytes = las::kColorBytes;

  explicit ColorDecoderV1(const char* first) : color_(loadValue<ColorBytes>(first)) {}

  [[gnu::always_inline]] void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    const std::uint32_t changed = decoder.ReadSymbol(changes_);
    for (std::size_t i = 0; i < las::kColorBytes; ++i) {
      if (changed >> i & 1) color_[i] = bytes_.Read(decoder, color_[i], i);
    }
    storeBytes(item, color_.data(), color_.size());
  }

 private:
  ColorBytes color_;
  SymbolModel changes_{kColorMasks};
  IntegerCorrector bytes_{8, las::kColorBytes};
};

/// Expects green and blue to change as red did.
class ColorDecoderV2 : public LazItemDecoderOf<ColorDecoderV2> {
 public:
  static constexpr std::size_t kBytes = las::kColorBytes;

  explicit ColorDecoderV2(const char* first) : color_(loadValue<ColorBytes>(first)) {}

  [[gnu::always_inline]] void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    ColorBytes& color = color_;
    const std::uint32_t changed = decoder.ReadSymbol(changes_);
    // Gives by how much the byte has changed. Inline, like all that is handed the decoder.
    const auto update = [&](int index, int expectedChange) __attribute__((always_inline)) {
      const int before = color[index];
      if (changed >> index & 1) {
        color[index] =
            decoder.ReadSymbol(bytes_[index]) + std::clamp(before + expectedChange, 0, 255);
      }
      return color[index] - before;
    };

    const int redChanges[] = {update(kRed, 0), update(kRed + 1, 0)};
    for (int half : {0, 1}) {
      if (changed & kNotGrey) {
        const int greenChange = update(kGreen + half, redChanges[half]);
        update(kBlue + half, (redChanges[half] + greenChange) / 2);
      } else {
        color[kGreen + half] = color[kBlue + half] = color[kRed + half];
      }
    }
    storeBytes(item, color.data(), color.size());
  }

 private:
  ColorBytes color_;
  static constexpr int kRed = 0, kGreen = 2, kBlue = 4;
  static constexpr std::uint32_t kNotGrey = kColorMasks;

  SymbolModel changes_{2 * kColorMasks};
  std::vector<SymbolModel> bytes_{las::kColorBytes, SymbolModel(kColorByteValues)};
};

}  // namespace quiltmere::core::laz
