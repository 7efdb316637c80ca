#include "master/exchange/ElementText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/text/Encoding.h"

namespace quiltmere::master {
namespace {

/// Any number from the text's start, or none when its digits overflow `Number`.
template <class Number>
std::optional<Number> leadingNumber(std::u16string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(u" \t\r\n"), text.size()));
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);

  // Enough for any double written out in full.
  char digits[400];
  std::size_t count = 0;
  for (; count < std::min(text.size(), sizeof digits) && text[count] <= 'z'; ++count) {
    digits[count] = static_cast<char>(text[count]);
  }
  Number value = 0;
  if (std::from_chars(digits, digits + count, value).ec == std::errc::result_out_of_range) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<double> leadingReal(std::u16string_view text) {
  // The wider type tells a number beyond a double's range, which is refused, from one too small
  // for it, which is 0.
  const auto value = leadingNumber<long double>(text);
  if (!value || !std::isfinite(*value) || std::fabs(*value) > std::numeric_limits<double>::max()) {
    return std::nullopt;
  }
  return static_cast<double>(*value);
}

std::optional<std::int32_t> leadingInteger(std::u16string_view text) {
  using Limits = std::numeric_limits<std::int32_t>;
  const auto value = leadingNumber<std::int64_t>(text);
  if (!value || *value < Limits::min() || *value > Limits::max()) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

void ElementText::StoreIn(std::string& field) const { field = toUTF8(fromUtf16(text_)); }

void ElementText::StoreIn(std::wstring& field) const { field += fromUtf16(text_); }

void ElementText::StoreIn(Path& field) const { field += toPath(fromUtf16(text_)); }

}  // namespace quiltmere::master
