#pragma once

#include <string>
#include <string_view>

// Narrow text is UTF-8 and wide text holds code points, whatever the locale. Wide input may also
// hold surrogate pairs.

namespace quiltmere {

/// What a conversion does with an invalid byte sequence or an unpaired surrogate.
enum class InvalidText { Drop, Replace };

std::wstring utf8ToWide(std::string_view text, InvalidText invalid = InvalidText::Drop);
std::string toUTF8(std::wstring_view text, InvalidText invalid = InvalidText::Drop);

/// The length of the valid UTF-8 sequence that `text` begins with, or 0 when there is none.
std::size_t validUtf8Length(std::string_view text);

/// The text as UTF-16 units, and back. Unpaired surrogates pass through both ways.
std::u16string toUtf16(std::wstring_view text);
std::wstring fromUtf16(std::u16string_view units);

/// The text as files and digests hold it: two bytes for each UTF-16 unit, low byte first.
std::string toUtf16Bytes(std::wstring_view text);

}  // namespace quiltmere
