#include "foundation/text/Text.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/platform/Host.h"

namespace quiltmere {
namespace {

template <class Unit>
std::basic_string_view<Unit> trimEnds(std::basic_string_view<Unit> text,
                                      std::basic_string_view<Unit> characters) {
  const std::size_t first = text.find_first_not_of(characters);
  if (first == text.npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

std::string shiftLetters(std::string text, char fromA, char toA) {
  constexpr int kLetters = 'z' - 'a' + 1;
  for (char& c : text) {
    if (c >= fromA && c < fromA + kLetters) c = static_cast<char>(c - fromA + toA);
  }
  return text;
}

}  // namespace

std::string_view trim(std::string_view text, std::string_view characters) {
  return trimEnds(text, characters);
}

std::string trimWhitespace(std::string_view text) { return std::string(trim(text, " \n\r\t")); }

std::wstring trimWhitespace(std::wstring_view text) {
  return std::wstring(trimEnds<wchar_t>(text, L" \n\r\t"));
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string toLowerAscii(std::string text) { return shiftLetters(std::move(text), 'A', 'a'); }

std::string toUpperAscii(std::string text) { return shiftLetters(std::move(text), 'a', 'A'); }

std::string toHex(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string formatString(const char* format, ...) {
  const ClassicLocaleScope classicLocale;
  char buffer[2048];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof buffer) return std::string(buffer, length);

  std::string text(length, '\0');
  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace quiltmere
