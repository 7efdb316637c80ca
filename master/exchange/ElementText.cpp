#include "master/exchange/ElementText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/text/Encoding.h"

namespace quiltmere::master {
namespace {

/// Enough for any double written out in full.
constexpr std::size_t kLongestNumber = 400;

/// The text from its first character that is not white space, as narrow characters; it ends before
/// the first character that no number holds.
struct LeadingText {
  explicit LeadingText(std::u16string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(u" \t\r\n"), text.size()));
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    for (; count < std::min(text.size(), kLongestNumber) && text[count] <= 'z'; ++count) {
      characters[count] = static_cast<char>(text[count]);
    }
  }

  template <class Number>
  std::from_chars_result Parse(Number& value) const {
    return std::from_chars(characters, characters + count, value);
  }

  char characters[kLongestNumber];
  std::size_t count = 0;
};

}  // namespace

std::optional<double> leadingReal(std::u16string_view text) {
  const LeadingText leading(text);
  double value = 0;
  const std::errc error = leading.Parse(value).ec;
  if (error != std::errc::result_out_of_range) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  }
  // The wider type tells a number beyond a double's range, which is refused, from one too small
  // for it, which is 0.
  long double wide = 0;
  if (leading.Parse(wide).ec == std::errc::result_out_of_range || !std::isfinite(wide) ||
      std::fabs(wide) > std::numeric_limits<double>::max()) {
    return std::nullopt;
  }
  return static_cast<double>(wide);
}

std::optional<std::int32_t> leadingInteger(std::u16string_view text) {
  using Limits = std::numeric_limits<std::int32_t>;
  std::int64_t value = 0;
  if (LeadingText(text).Parse(value).ec == std::errc::result_out_of_range ||
      value < Limits::min() || value > Limits::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

void ElementText::StoreIn(std::string& field) const { field = toUTF8(fromUtf16(text_)); }

void ElementText::StoreIn(std::wstring& field) const { field += fromUtf16(text_); }

void ElementText::StoreIn(Path& field) const { field += toPath(fromUtf16(text_)); }

}  // namespace quiltmere::master
