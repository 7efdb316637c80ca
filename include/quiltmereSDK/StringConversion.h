#pragma once

#include <string>

#include <quiltmereSDK/Export.h>

/// @file
/// Conversions between narrow and wide text. None of them throws or logs: what cannot be decoded
/// becomes U+FFFD.
///
/// Wide text holds one code point in each `wchar_t`; surrogate pairs are accepted as input. The
/// "current code page" is UTF-8, whatever the locale.

namespace quiltmereSDK {

/// UTF-8 to wide text: the whole string, NUL characters included.
QUILTMERE_API std::wstring convertUTF8toUTF16(const std::string& text);
/// UTF-8 to wide text, up to the terminating NUL.
QUILTMERE_API std::wstring convertUTF8toUTF16(const char* text);
/// UTF-8 to wide text: exactly `length` units.
QUILTMERE_API std::wstring convertUTF8toUTF16(const char* text, unsigned long long length);

/// Wide text to UTF-8: the whole string, NUL characters included.
QUILTMERE_API std::string convertUTF16toUTF8(const std::wstring& text);
/// Wide text to UTF-8, up to the terminating NUL.
QUILTMERE_API std::string convertUTF16toUTF8(const wchar_t* text);
/// Wide text to UTF-8: exactly `length` units.
QUILTMERE_API std::string convertUTF16toUTF8(const wchar_t* text, unsigned long long length);

/// The current code page to UTF-8: the whole string, NUL characters included.
QUILTMERE_API std::string convertStringFromCurrentCodePageToUTF8(const std::string& text);
/// The current code page to UTF-8, up to the terminating NUL.
QUILTMERE_API std::string convertStringFromCurrentCodePageToUTF8(const char* text);
/// The current code page to UTF-8: exactly `length` units.
QUILTMERE_API std::string convertStringFromCurrentCodePageToUTF8(const char* text,
                                                                 unsigned long long length);

/// UTF-8 to the current code page: the whole string, NUL characters included.
QUILTMERE_API std::string convertStringFromUTF8toCurrentCodePage(const std::string& text);
/// UTF-8 to the current code page, up to the terminating NUL.
QUILTMERE_API std::string convertStringFromUTF8toCurrentCodePage(const char* text);
/// UTF-8 to the current code page: exactly `length` units.
QUILTMERE_API std::string convertStringFromUTF8toCurrentCodePage(const char* text,
                                                                 unsigned long long length);

/// The current code page to wide text, up to the first NUL.
QUILTMERE_API std::wstring convertStringFromCurrentCodePageToUTF16(const std::string& text);
/// The current code page to wide text, up to the terminating NUL; null gives an empty text.
QUILTMERE_API std::wstring convertStringFromCurrentCodePageToUTF16(const char* text);

/// Wide text to the current code page, up to the first NUL.
QUILTMERE_API std::string convertUTF16toCurrentCodePage(const std::wstring& text);
/// Wide text to the current code page, up to the terminating NUL; null gives an empty text.
QUILTMERE_API std::string convertUTF16toCurrentCodePage(const wchar_t* text);

}  // namespace quiltmereSDK
