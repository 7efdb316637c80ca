/*
 * Builds a colour scale over a range of whole numbers and finds the colour of a value on it.
 * BuildColorRamp sets three key colours and asks ColorAt, the lookup that also serves finished
 * ramps, for those between. ColorAt mixes the two entries around the value in HSV and converts the
 * result back to bytes.
 */
#include "master/report/ColorRamp.h"

#include <algorithm>
#include <cmath>

namespace quiltmere::master {
namespace {

using Color = quiltmereSDK::Rgb<std::uint8_t>;

// Hues are held to a hundredth of a degree, saturations and values to 16 bits.
constexpr double kHueSteps = 36000;
constexpr double kSteps = 65535;
constexpr double kBrightest = 255;
constexpr int kSectors = 6;

/// Each from 0 to 1. Grey has the hue of red.
struct Hsv {
  double hue;
  double saturation;
  double value;
};

int roundHalfUp(double x) { return static_cast<int>(std::floor(x + 0.5)); }

double quantised(double x, double steps) { return roundHalfUp(x * steps) / steps; }

Hsv rgbToHsv(const Color& color) {
  const double r = color.red / kBrightest, g = color.green / kBrightest,
               b = color.blue / kBrightest;
  const double value = std::max({r, g, b});
  const double chroma = value - std::min({r, g, b});
  // Grey leaves here, so the divisions below meet neither a zero chroma nor, as black has no
  // chroma, a zero value.
  if (chroma == 0) return {0, 0, quantised(value, kSteps)};
  double sector = r == value   ? (g - b) / chroma
                  : g == value ? (b - r) / chroma + 2
                               : (r - g) / chroma + 4;
  // Reds that lean to blue come out negative: (255, 0, 51) gives -0.2, which becomes 5.8.
  if (sector < 0) sector += kSectors;
  return {quantised(sector / kSectors, kHueSteps), quantised(chroma / value, kSteps),
          quantised(value, kSteps)};
}

Color hsvToRgb(const Hsv& hsv) {
  const double sectors = roundHalfUp(hsv.hue * kHueSteps) / (kHueSteps / kSectors);
  const double within = sectors - std::floor(sectors);
  const double saturation = quantised(hsv.saturation, kSteps);
  // The shift keeps the upper 8 of 16 bits. A byte of 128 is held as 128 * 257 = 32896, and 32896
  // >> 8 is 128 again.
  const auto dimmed = [&](double share) {
    return static_cast<std::uint8_t>(
        roundHalfUp((1 - share * saturation) * roundHalfUp(hsv.value * kSteps)) >> 8);
  };
  const std::uint8_t high = dimmed(0), low = dimmed(1), falling = dimmed(within),
                     rising = dimmed(1 - within);
  const Color bySector[kSectors] = {{high, rising, low}, {falling, high, low},
                                    {low, high, rising}, {low, falling, high},
                                    {rising, low, high}, {high, low, falling}};
  // A hue of 1 gives sector 6, which the remainder turns into red's sector 0.
  return bySector[static_cast<int>(sectors) % kSectors];
}

}  // namespace

ColorRamp BuildColorRamp(std::int32_t lowest, std::int32_t highest) {
  // The 2 keeps the keys apart even when both ends are equal: 3 and 3 give keys at 3, 4 and 5.
  const double top = highest + 2.0;
  const ColorRamp keys = {{static_cast<double>(lowest), {255, 0, 0}},
                          {std::ceil((lowest + top) / 2), {128, 230, 128}},
                          {top, {0, 0, 255}}};
  ColorRamp ramp = {keys.front()};
  for (std::size_t key = 1; key < keys.size(); ++key) {
    for (const double share : {0.25, 0.5, 0.75}) {
      const double value = (1 - share) * keys[key - 1].value + share * keys[key].value;
      ramp.push_back({value, ColorAt(keys, value)});
    }
    ramp.push_back(keys[key]);
  }
  return ramp;
}

Color ColorAt(const ColorRamp& ramp, double value) {
  // Strictly greater, so that below->value <= value < above->value and the divisor of the share is
  // positive. The ramp must not be empty.
  const auto above = std::find_if(ramp.begin(), ramp.end(),
                                  [&](const ColorRampEntry& entry) { return entry.value > value; });
  if (above == ramp.begin()) return ramp.front().color;
  if (above == ramp.end()) return ramp.back().color;
  const auto below = above - 1;
  const double share = (value - below->value) / (above->value - below->value);
  // Hue is mixed as a plain number, not the short way round the circle: from 0.9 to 0.1 it passes
  // 0.5.
  const auto mix = [&](double a, double b) {
    return std::clamp((1 - share) * a + share * b, 0.0, 1.0);
  };
  const Hsv from = rgbToHsv(below->color);
  const Hsv to = rgbToHsv(above->color);
  return hsvToRgb(
      {mix(from.hue, to.hue), mix(from.saturation, to.saturation), mix(from.value, to.value)});
}

}  // namespace quiltmere::master
