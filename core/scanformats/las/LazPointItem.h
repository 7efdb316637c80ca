/*
 * Decodes the 20 bytes that begin a LAS record, in both versions of the compressed point item.
 * Either decoder keeps the last point, reads a mask of changed fields, replaces those, moves the
 * coordinates and writes the point out. The order of reads from the stream belongs to the format
 * and differs: version 1 starts with the coordinates, version 2 with the mask. Version 2 also
 * keeps intensities, steps and heights apart by return.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "core/scanformats/las/LasHeader.h"
#include "core/scanformats/las/LazItem.h"

namespace quiltmere::core::laz {

/// The fields that all point formats share, as they lie in a record. Signed ones are unsigned here,
/// since their arithmetic wraps round.
struct CoreFields {
  std::uint32_t x, y, z;
  std::uint16_t intensity;
  std::uint8_t returns, classification, scanAngle, userData;
  std::uint16_t sourceId;
};
// The struct is loaded straight from record bytes, so padding would shift its fields: 12 + 2 + 4 +
// 2 gives 20.
static_assert(sizeof(CoreFields) == las::kCoreBytes);

/// One field at a time, as they were changed: a wider read of them would have to wait.
inline void storeFields(char* item, const CoreFields& point) {
  storeValue(item + offsetof(CoreFields, x), point.x);
  storeValue(item + offsetof(CoreFields, y), point.y);
  storeValue(item + offsetof(CoreFields, z), point.z);
  storeValue(item + offsetof(CoreFields, intensity), point.intensity);
  storeValue(item + offsetof(CoreFields, returns), point.returns);
  storeValue(item + offsetof(CoreFields, classification), point.classification);
  storeValue(item + offsetof(CoreFields, scanAngle), point.scanAngle);
  storeValue(item + offsetof(CoreFields, userData), point.userData);
  storeValue(item + offsetof(CoreFields, sourceId), point.sourceId);
}

/// Bits of the mask that says which fields have changed. The two highest differ by version.
enum ChangedField : std::uint32_t {
  kSourceId = 1,
  kUserData = 2,
  kScanAngle = 4,
  kClassification = 8,
  kReturnsInV1 = 16,
  kIntensityInV1 = 32,
  // The two bits are swapped between versions: 16 means returns in version 1 and intensity here,
  // so a mask has to be tested with the names of its own version.
  kIntensityInV2 = 16,
  kReturnsInV2 = 32,
};
constexpr std::uint32_t kChangeMasks = 64;

/// A byte whose new value is read with a model that its old value chooses.
class ByteSuccessor {
 public:
  [[gnu::always_inline]] void Replace(ArithmeticDecoder& decoder, std::uint8_t& value) {
    value = decoder.ReadSymbol(models_[value]);
  }

 private:
  std::vector<SymbolModel> models_{256, SymbolModel(256)};
};

class MedianOfThree {
 public:
  std::int32_t Get() const {
    // Clamping the newest value between the two older ones gives the median: for 5, 9 and then 2,
    // it is 2 clamped to 5 to 9, so 5.
    return std::clamp(values_[2], std::min(values_[0], values_[1]),
                      std::max(values_[0], values_[1]));
  }
  void Add(std::int32_t value) { values_ = {values_[1], values_[2], value}; }

 private:
  std::array<std::int32_t, 3> values_ = {};
};

/// Keeps five values in order, and drops them from one end until a new one arrives on that side.
class RunningMedian {
 public:
  std::int32_t Get() const { return values_[2]; }

  // Shifts values towards the end that is dropped until the new one fits. From five zeros, adding
  // 7, 3 and 5 leaves 0, 0, 3, 5, 7, with a median of 3.
  void Add(std::int32_t value) {
    const std::int32_t median = Get();
    if (dropsLargest_) {
      std::size_t slot = values_.size() - 1;
      for (; slot > 0 && values_[slot - 1] > value; --slot) values_[slot] = values_[slot - 1];
      values_[slot] = value;
      // A value equal to the median changes the end in both branches, hence < here and <= below.
      dropsLargest_ = value < median;
    } else {
      std::size_t slot = 0;
      for (; slot + 1 < values_.size() && values_[slot + 1] < value; ++slot) {
        values_[slot] = values_[slot + 1];
      }
      values_[slot] = value;
      dropsLargest_ = value <= median;
    }
  }

 private:
  std::array<std::int32_t, 5> values_ = {};
  bool dropsLargest_ = true;
};

/// Moves a coordinate by a step that the median of earlier steps predicts. Gives the step's class.
template <class Median>
[[gnu::always_inline]] inline std::uint32_t advance(ArithmeticDecoder& decoder,
                                                    IntegerCorrector& corrector,
                                                    std::size_t context, Median& steps,
                                                    std::uint32_t& coordinate) {
  const std::uint32_t step = corrector.Read(decoder, steps.Get(), context);
  // The median needs the step as a signed number, while the coordinate adds it unsigned: a step of
  // -1 is 0xFFFFFFFF and moves 10 to 9.
  steps.Add(static_cast<std::int32_t>(step));
  coordinate += step;
  return corrector.GetLastClass();
}

/// The models that both versions have.
template <class Version>
class PointDecoder : public LazItemDecoderOf<Version> {
 public:
  static constexpr std::size_t kBytes = las::kCoreBytes;

  explicit PointDecoder(const char* first) : point_(loadValue<CoreFields>(first)) {}

 protected:
  CoreFields point_;
  SymbolModel changes_{kChangeMasks};
  ByteSuccessor returns_, classification_, userData_;
  // The contexts of z are 0 to 19: version 1 limits the class to 19, and version 2 reaches 18 + 1.
  IntegerCorrector z_{32, 20}, sourceId_{16, 1};
};

class PointDecoderV1 : public PointDecoder<PointDecoderV1> {
 public:
  using PointDecoder::PointDecoder;

  [[gnu::always_inline]] void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    CoreFields& point = point_;
    // The class of x is the context for y, and both classes together are that for z, so the three
    // can't be reordered.
    const std::uint32_t xClass = advance(decoder, x_, 0, xSteps_, point.x);
    const std::uint32_t yClass = advance(decoder, y_, std::min(xClass, 19U), ySteps_, point.y);
    const std::uint32_t meanClass = (xClass + yClass) / 2;
    point.z = z_.Read(decoder, point.z, std::min(meanClass, 19U));

    const std::uint32_t changed = decoder.ReadSymbol(changes_);
    if (changed & kIntensityInV1) point.intensity = intensity_.Read(decoder, point.intensity);
    if (changed & kReturnsInV1) returns_.Replace(decoder, point.returns);
    if (changed & kClassification) classification_.Replace(decoder, point.classification);
    if (changed & kScanAngle)
      point.scanAngle = angle_.Read(decoder, point.scanAngle, meanClass < 3);
    if (changed & kUserData) userData_.Replace(decoder, point.userData);
    if (changed & kSourceId) point.sourceId = sourceId_.Read(decoder, point.sourceId);
    storeFields(item, point);
  }

 private:
  IntegerCorrector x_{32, 1}, y_{32, 20}, intensity_{16, 1}, angle_{8, 2};
  MedianOfThree xSteps_, ySteps_;
};

/// Predicts a point from earlier ones that were the same return of their pulse.
class PointDecoderV2 : public PointDecoder<PointDecoderV2> {
 public:
  using PointDecoder::PointDecoder;

  [[gnu::always_inline]] void DecodeItem(ArithmeticDecoder& decoder, char* item) {
    CoreFields& point = point_;
    const std::uint32_t changed = decoder.ReadSymbol(changes_);
    if (changed & kReturnsInV2) returns_.Replace(decoder, point.returns);
    // Needs the new value of the byte, so its replacement comes first. 0x51 is return 1 of 2 with
    // scan direction 1: bits 0 to 2, 3 to 5, and 6.
    const int returnNumber = point.returns & 7;
    const int returnCount = point.returns >> 3 & 7;
    const int scanDirection = point.returns >> 6 & 1;
    const std::uint32_t groupIndex = kGroups[returnCount][returnNumber];
    Group& group = groups_[groupIndex];

    if (changed & kIntensityInV2) {
      group.intensity = intensity_.Read(decoder, group.intensity, std::min(groupIndex, 3U));
    }
    // Also needed when the mask bit is clear: unchanged means the group's last intensity, not the
    // previous point's. If the group last had 40 and the previous point, from another group, has
    // 90, this one gets 40.
    point.intensity = group.intensity;
    if (changed & kClassification) classification_.Replace(decoder, point.classification);
    if (changed & kScanAngle) point.scanAngle += decoder.ReadSymbol(angles_[scanDirection]);
    if (changed & kUserData) userData_.Replace(decoder, point.userData);
    if (changed & kSourceId) point.sourceId = sourceId_.Read(decoder, point.sourceId);

    const std::uint32_t single = returnCount == 1;
    // Clears the lowest bit of the class to make room for `single`: class 7 gives 6, or 7 for a
    // single return. With limits of 20 and 18 the contexts end at 21 and 19, just within those of
    // y_ and z_.
    const auto context = [&](std::uint32_t stepClass, std::uint32_t limit) {
      return single + std::min(stepClass & ~1U, limit);
    };
    const std::uint32_t xClass = advance(decoder, x_, single, group.xSteps, point.x);
    const std::uint32_t yClass = advance(decoder, y_, context(xClass, 20), group.ySteps, point.y);
    // Both numbers are 0 to 7, so even a return number above the count stays within the eight
    // heights. z is corrected from the last height in this slot, not from the previous point.
    std::uint32_t& height = heights_[std::abs(returnCount - returnNumber)];
    point.z = height = z_.Read(decoder, height, context((xClass + yClass) / 2, 18));
    storeFields(item, point);
  }

 private:
  struct Group {
    std::uint16_t intensity = 0;
    RunningMedian xSteps, ySteps;
  };

  /// By the number of returns, then by the return number.
  static constexpr std::uint8_t kGroups[8][8] = {
      {15, 14, 13, 12, 11, 10, 9, 8},  {14, 0, 1, 3, 6, 10, 10, 9},
      {13, 1, 2, 4, 7, 11, 11, 10},    {12, 3, 4, 5, 8, 12, 12, 11},
      {11, 6, 7, 8, 9, 13, 13, 12},    {10, 10, 11, 12, 13, 14, 14, 13},
      {9, 10, 11, 12, 13, 14, 15, 14}, {8, 9, 10, 11, 12, 13, 14, 15}};

  IntegerCorrector x_{32, 2}, y_{32, 22}, intensity_{16, 4};
  SymbolModel angles_[2] = {SymbolModel(256), SymbolModel(256)};
  // Groups and heights start from 0 and not from the chunk's first point, which is kept only in
  // point_.
  std::array<Group, 16> groups_;
  std::array<std::uint32_t, 8> heights_ = {};
};

}  // namespace quiltmere::core::laz
