#include "master/exchange/ElementText.h"

#include <charconv>
#include <cmath>

#include "foundation/text/Encoding.h"

namespace quiltmere::master {
namespace {

template <class Number>
Number leadingNumber(std::u16string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(u" \t\r\n"), text.size()));
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);

  // Enough for any double written out in full.
  char digits[400];
  std::size_t count = 0;
  for (; count < std::min(text.size(), sizeof digits) && text[count] <= 'z'; ++count) {
    digits[count] = static_cast<char>(text[count]);
  }
  Number value = 0;
  std::from_chars(digits, digits + count, value);
  return value;
}

}  // namespace

double leadingReal(std::u16string_view text) {
  const auto value = leadingNumber<double>(text);
  return std::isfinite(value) ? value : 0;
}

std::int32_t leadingInteger(std::u16string_view text) {
  using Limits = std::numeric_limits<std::int32_t>;
  return std::clamp<std::int64_t>(leadingNumber<std::int64_t>(text), Limits::min(), Limits::max());
}

void ElementText::StoreIn(std::string& field) const { field = toUTF8(fromUtf16(text_)); }

void ElementText::StoreIn(std::wstring& field) const { field += fromUtf16(text_); }

void ElementText::StoreIn(Path& field) const { field += toPath(fromUtf16(text_)); }

}  // namespace quiltmere::master
