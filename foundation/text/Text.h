#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/text/Encoding.h"
#include "foundation/text/Numbers.h"

namespace quiltmere {

/// The text without any of `characters` at its ends.
std::string_view trim(std::string_view text, std::string_view characters);

/// The text without blanks, tabs and line ends at its ends.
std::string trimWhitespace(std::string_view text);
std::wstring trimWhitespace(std::wstring_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

std::string toLowerAscii(std::string text);
std::string toUpperAscii(std::string text);

/// Two lower-case hexadecimal digits for each byte.
std::string toHex(std::string_view bytes);

/// As sprintf under the "C" locale, for a result of any length.
[[gnu::format(printf, 1, 2)]] std::string formatString(const char* format, ...);

namespace detail {

template <class Value>
void appendText(std::string& text, const Value& value) {
  constexpr int kStreamDigits = 6;
  if constexpr (std::is_convertible_v<const Value&, std::string_view> ||
                std::is_same_v<Value, char>) {
    text += value;
  } else if constexpr (std::is_convertible_v<const Value&, std::wstring_view>) {
    text += toUTF8(value, InvalidText::Replace);
  } else if constexpr (std::is_enum_v<Value>) {
    text += std::to_string(static_cast<std::underlying_type_t<Value>>(value));
  } else if constexpr (std::is_integral_v<Value>) {
    text += std::to_string(value);
  } else if constexpr (std::is_floating_point_v<Value>) {
    text += formatGeneral(value, kStreamDigits);
  } else {
    text += value.string();
  }
}

}  // namespace detail

/// Joins narrow and wide texts, paths, enumerations and numbers into one UTF-8 text. A
/// floating-point number gets six digits, as in a stream: use `formatGeneral` where all count.
template <class... Values>
std::string concat(const Values&... values) {
  std::string text;
  (detail::appendText(text, values), ...);
  return text;
}

}  // namespace quiltmere
