#include "foundation/text/Numbers.h"

#include <charconv>
#include <type_traits>

#include "foundation/text/Text.h"

namespace quiltmere {

template <class Number>
std::optional<Number> parseNumber(std::string_view text) {
  text = trim(text, " \t\n\v\f\r");
  if (startsWith(text, "+") && !startsWith(text, "+-")) text.remove_prefix(1);

  Number value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  if constexpr (std::is_floating_point_v<Number>) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  return value;
}

template std::optional<signed char> parseNumber(std::string_view);
template std::optional<unsigned char> parseNumber(std::string_view);
template std::optional<short> parseNumber(std::string_view);
template std::optional<unsigned short> parseNumber(std::string_view);
template std::optional<int> parseNumber(std::string_view);
template std::optional<unsigned> parseNumber(std::string_view);
template std::optional<long> parseNumber(std::string_view);
template std::optional<unsigned long> parseNumber(std::string_view);
template std::optional<long long> parseNumber(std::string_view);
template std::optional<unsigned long long> parseNumber(std::string_view);
template std::optional<float> parseNumber(std::string_view);
template std::optional<double> parseNumber(std::string_view);

namespace {

std::string formatDouble(double value, std::chars_format format, int precision) {
  // Room for the 309 whole digits of the largest double, and more decimals than anyone can use.
  char buffer[512];
  const auto [end, error] = std::to_chars(buffer, std::end(buffer), value, format, precision);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string formatGeneral(double value, int significantDigits) {
  return formatDouble(value, std::chars_format::general, significantDigits);
}

std::string formatFixed(double value, int decimals) {
  return formatDouble(value, std::chars_format::fixed, decimals);
}

}  // namespace quiltmere
