#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Numbers as text, the same under every locale.

namespace quiltmere {

/// Reads a decimal number that fills the text. White space around it and a leading '+' are
/// accepted; "nan", "inf" and values that do not fit are not. For the standard integer and
/// floating-point types; the character types count as small integers.
template <class Number>
std::optional<Number> parseNumber(std::string_view text);

/// As printf's "%.*g". The default keeps every bit of a double.
std::string formatGeneral(double value,
                          int significantDigits = std::numeric_limits<double>::max_digits10);

/// As printf's "%.*f".
std::string formatFixed(double value, int decimals);

/// The value without its fraction, or none when it is NaN or out of the integer's range.
template <class Integer>
std::optional<Integer> truncateTo(double value) {
  using Limits = std::numeric_limits<Integer>;
  const double whole = std::trunc(value);
  if (whole >= static_cast<double>(Limits::min()) && whole < std::ldexp(1.0, Limits::digits)) {
    return static_cast<Integer>(whole);
  }
  return std::nullopt;
}

}  // namespace quiltmere
