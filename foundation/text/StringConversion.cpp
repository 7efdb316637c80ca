#include <quiltmereSDK/StringConversion.h>

#include "foundation/text/Encoding.h"

namespace quiltmereSDK {
namespace {

using quiltmere::InvalidText;

std::wstring widen(std::string_view text) {
  return quiltmere::utf8ToWide(text, InvalidText::Replace);
}
std::string narrow(std::wstring_view text) { return quiltmere::toUTF8(text, InvalidText::Replace); }
std::string repair(std::string_view text) { return narrow(widen(text)); }

template <class Unit>
std::basic_string_view<Unit> upToNul(const Unit* text) {
  return text ? std::basic_string_view<Unit>(text) : std::basic_string_view<Unit>();
}

}  // namespace

std::wstring convertUTF8toUTF16(const std::string& text) { return widen(text); }
std::wstring convertUTF8toUTF16(const char* text) { return widen(upToNul(text)); }
std::wstring convertUTF8toUTF16(const char* text, unsigned long long length) {
  return widen({text, length});
}

std::string convertUTF16toUTF8(const std::wstring& text) { return narrow(text); }
std::string convertUTF16toUTF8(const wchar_t* text) { return narrow(upToNul(text)); }
std::string convertUTF16toUTF8(const wchar_t* text, unsigned long long length) {
  return narrow({text, length});
}

std::string convertStringFromCurrentCodePageToUTF8(const std::string& text) { return repair(text); }
std::string convertStringFromCurrentCodePageToUTF8(const char* text) {
  return repair(upToNul(text));
}
std::string convertStringFromCurrentCodePageToUTF8(const char* text, unsigned long long length) {
  return repair({text, length});
}

std::string convertStringFromUTF8toCurrentCodePage(const std::string& text) { return repair(text); }
std::string convertStringFromUTF8toCurrentCodePage(const char* text) {
  return repair(upToNul(text));
}
std::string convertStringFromUTF8toCurrentCodePage(const char* text, unsigned long long length) {
  return repair({text, length});
}

std::wstring convertStringFromCurrentCodePageToUTF16(const std::string& text) {
  return widen(text.c_str());
}
std::wstring convertStringFromCurrentCodePageToUTF16(const char* text) {
  return widen(upToNul(text));
}

std::string convertUTF16toCurrentCodePage(const std::wstring& text) { return narrow(text.c_str()); }
std::string convertUTF16toCurrentCodePage(const wchar_t* text) { return narrow(upToNul(text)); }

}  // namespace quiltmereSDK
