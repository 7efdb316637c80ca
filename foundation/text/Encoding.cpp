#include "foundation/text/Encoding.h"

namespace quiltmere {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kFirstHighSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool isHighSurrogate(char32_t c) { return c >= kFirstHighSurrogate && c < kFirstLowSurrogate; }
bool isLowSurrogate(char32_t c) { return c >= kFirstLowSurrogate && c <= kLastSurrogate; }
bool isScalarValue(char32_t c) {
  return c <= kLastCodePoint && !isHighSurrogate(c) && !isLowSurrogate(c);
}

/// Takes the first character off a non-empty text, joining a surrogate pair.
template <class Unit>
char32_t popCharacter(std::basic_string_view<Unit>& text) {
  const auto first = static_cast<char32_t>(text.front());
  text.remove_prefix(1);
  if (!isHighSurrogate(first) || text.empty()) return first;
  const auto second = static_cast<char32_t>(text.front());
  if (!isLowSurrogate(second)) return first;
  text.remove_prefix(1);
  return kFirstSupplementary + ((first - kFirstHighSurrogate) << 10) +
         (second - kFirstLowSurrogate);
}

struct Utf8Sequence {
  char32_t character;
  /// For an invalid sequence, the longest start that could have become a valid one; at least 1.
  std::size_t length;
  bool valid;
};

Utf8Sequence decodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x80) return {lead, 1, true};
  if (lead < 0xC2 || lead > 0xF4) return {0, 1, false};

  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The second byte's range rules out overlong forms, surrogates and values beyond Unicode.
  unsigned char lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == text.size()) return {0, i, false};
    const auto next = static_cast<unsigned char>(text[i]);
    if (next < lowest || next > highest) return {0, i, false};
    character = character << 6 | (next & 0x3F);
    lowest = 0x80;
    highest = 0xBF;
  }
  return {character, length, true};
}

void appendUtf8(std::string& text, char32_t character) {
  constexpr unsigned char kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
  const int trailing = (character >= 0x80) + (character >= 0x800) + (character >= 0x10000);
  text += static_cast<char>(kLeadMarks[trailing] | character >> (6 * trailing));
  for (int i = trailing - 1; i >= 0; --i) {
    text += static_cast<char>(0x80 | (character >> (6 * i) & 0x3F));
  }
}

}  // namespace

std::wstring utf8ToWide(std::string_view text, InvalidText invalid) {
  std::wstring wide;
  wide.reserve(text.size());
  while (!text.empty()) {
    const Utf8Sequence sequence = decodeUtf8(text);
    if (sequence.valid || invalid == InvalidText::Replace) {
      wide += static_cast<wchar_t>(sequence.valid ? sequence.character : kReplacement);
    }
    text.remove_prefix(sequence.length);
  }
  return wide;
}

std::string toUTF8(std::wstring_view text, InvalidText invalid) {
  std::string narrow;
  narrow.reserve(text.size());
  while (!text.empty()) {
    const char32_t character = popCharacter(text);
    if (isScalarValue(character)) {
      appendUtf8(narrow, character);
    } else if (invalid == InvalidText::Replace) {
      appendUtf8(narrow, kReplacement);
    }
  }
  return narrow;
}

std::size_t validUtf8Length(std::string_view text) {
  if (text.empty()) return 0;
  const Utf8Sequence sequence = decodeUtf8(text);
  return sequence.valid ? sequence.length : 0;
}

std::u16string toUtf16(std::wstring_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (const wchar_t wide : text) {
    const auto character = static_cast<char32_t>(wide);
    if (character > kLastCodePoint) {
      units += static_cast<char16_t>(kReplacement);
    } else if (character < kFirstSupplementary) {
      units += static_cast<char16_t>(character);
    } else {
      const char32_t offset = character - kFirstSupplementary;
      units += static_cast<char16_t>(kFirstHighSurrogate + (offset >> 10));
      units += static_cast<char16_t>(kFirstLowSurrogate + (offset & 0x3FF));
    }
  }
  return units;
}

std::wstring fromUtf16(std::u16string_view units) {
  std::wstring text;
  text.reserve(units.size());
  while (!units.empty()) text += static_cast<wchar_t>(popCharacter(units));
  return text;
}

std::string toUtf16Bytes(std::wstring_view text) {
  std::string bytes;
  for (const char16_t unit : toUtf16(text)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

}  // namespace quiltmere
