#pragma once

#include <cstdint>
#include <vector>

#include <quiltmereSDK/Rgb.h>

namespace quiltmere::master {

struct ColorRampEntry {
  double value;
  quiltmereSDK::Rgb<std::uint8_t> color;
};

/// In order of rising values.
using ColorRamp = std::vector<ColorRampEntry>;

/// Nine entries that run from red at `lowest` through green to blue just above `highest`.
ColorRamp BuildColorRamp(std::int32_t lowest, std::int32_t highest);

/// Interpolates hue, saturation and value. Beyond its ends the ramp keeps their colours.
quiltmereSDK::Rgb<std::uint8_t> ColorAt(const ColorRamp& ramp, double value);

}  // namespace quiltmere::master
