#pragma once

#include <cstddef>
#include <string>

namespace quiltmere {

/// The SHA-1 digest of the text's UTF-16LE units, as 40 upper-case hexadecimal digits.
std::string sha1Hex(const std::wstring& text);

/// The MD5 digest as 32 lower-case hexadecimal digits; an empty text for no bytes.
std::string md5_hex(const void* bytes, std::size_t count);

}  // namespace quiltmere
