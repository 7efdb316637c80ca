#include "core/scanformats/las/LazItem.h"

#include <algorithm>
#include <array>

#include "core/scanformats/las/LasHeader.h"

namespace quiltmere::core {
namespace {

constexpr std::uint32_t kByteValues = 256;

/// A colour is coded as six bytes, of which a mask names those that have changed.
using ColorBytes = std::array<std::uint8_t, las::kColorBytes>;
constexpr std::uint32_t kColorMasks = 1U << las::kColorBytes;

/// Writes bytes one at a time, as they were changed: a wider read of them would have to wait.
void storeBytes(char* to, const std::uint8_t* from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<char>(from[i]);
}

class ColorDecoderV1 : public LazItemDecoderOf<ColorDecoderV1> {
 public:
  explicit ColorDecoderV1(const char* first) : color_(loadValue<ColorBytes>(first)) {}

  void DecodeItem(ArithmeticDecoder& decoder, char* item) {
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
  explicit ColorDecoderV2(const char* first) : color_(loadValue<ColorBytes>(first)) {}

  void DecodeItem(ArithmeticDecoder& decoder, char* item) {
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
  std::vector<SymbolModel> bytes_{las::kColorBytes, SymbolModel(kByteValues)};
};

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

class WavePacketDecoder : public LazItemDecoderOf<WavePacketDecoder> {
 public:
  explicit WavePacketDecoder(const char* first) {
    std::copy(first, first + packet_.size(), packet_.begin());
  }

  void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    char* packet = packet_.data();
    packet[kDescriptor] = decoder.ReadSymbol(descriptors_);
    storeValue(packet + kOffset, NextOffset(decoder, loadValue<std::uint64_t>(packet + kOffset),
                                            loadValue<std::uint32_t>(packet + kSize)));
    correct(decoder, packet + kSize, sizes_, 0);
    correct(decoder, packet + kLocation, locations_, 0);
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
  enum OffsetCase : std::uint32_t { kSame, kAdjacent, kNear, kFar, kOffsetCases };

  [[gnu::always_inline]] static void correct(ArithmeticDecoder& decoder, char* field,
                                             IntegerCorrector& corrector, std::size_t context) {
    storeValue(field, corrector.Read(decoder, loadValue<std::uint32_t>(field), context));
  }

  [[gnu::always_inline]] std::uint64_t NextOffset(ArithmeticDecoder& decoder, std::uint64_t offset,
                                                  std::uint32_t size) {
    lastCase_ = decoder.ReadSymbol(cases_[lastCase_]);
    if (lastCase_ == kSame) return offset;
    if (lastCase_ == kAdjacent) return offset + size;
    if (lastCase_ == kFar) return decoder.ReadRaw64();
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

}  // namespace

std::unique_ptr<LazItemDecoder> makeItemDecoder(const LazItem& item, const char* first) {
  switch (item.type) {
    case LazItemType::Point:
      return makePointDecoder(item.version, first);
    case LazItemType::Time:
      return makeTimeDecoder(item.version, first);
    case LazItemType::Color:
      if (item.version == 1) return std::make_unique<ColorDecoderV1>(first);
      return std::make_unique<ColorDecoderV2>(first);
    case LazItemType::WavePacket:
      return std::make_unique<WavePacketDecoder>(first);
    case LazItemType::Bytes:
      break;
  }
  if (item.version == 1) return std::make_unique<BytesDecoderV1>(first, item.size);
  return std::make_unique<BytesDecoderV2>(first, item.size);
}

}  // namespace quiltmere::core
