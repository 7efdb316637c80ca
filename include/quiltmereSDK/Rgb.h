#pragma once

namespace quiltmereSDK {

/// A colour, black by default. It is its three components and nothing else, so an array of colours
/// is also an array of interleaved samples.
template <class T>
struct Rgb {
  /// Black.
  constexpr Rgb() = default;
  /// The colour of these components.
  constexpr Rgb(T r, T g, T b) : red(r), green(g), blue(b) {}

  /// Whether all components are equal.
  friend constexpr bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  }
  /// Whether any component differs.
  friend constexpr bool operator!=(const Rgb& a, const Rgb& b) { return !(a == b); }

  /// The red component.
  T red{};
  /// The green component.
  T green{};
  /// The blue component.
  T blue{};
};

}  // namespace quiltmereSDK
