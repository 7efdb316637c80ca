#pragma once

namespace quiltmereSDK {

/// A colour, black by default. It is its three components and nothing else, so an array of colours
/// is also an array of interleaved samples.
template <class T>
struct Rgb {
  constexpr Rgb() = default;
  constexpr Rgb(T r, T g, T b) : red(r), green(g), blue(b) {}

  friend constexpr bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  }
  friend constexpr bool operator!=(const Rgb& a, const Rgb& b) { return !(a == b); }

  T red{};
  T green{};
  T blue{};
};

}  // namespace quiltmereSDK
