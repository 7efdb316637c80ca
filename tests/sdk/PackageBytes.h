#pragma once

#include <cstdint>
#include <string>

namespace quiltmere::test {

/// The bytes of a block package with these sections: a header of five little-endian integers (a
/// zero, the sizes of the three sections and a reserved length), then the sections.
inline std::string makePackage(const std::string& systems, const std::string& document,
                               const std::string& result) {
  const auto bytesOf = [](auto value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
  };
  return bytesOf(std::int32_t{0}) + bytesOf(static_cast<std::int32_t>(systems.size())) +
         bytesOf(static_cast<std::int64_t>(document.size())) +
         bytesOf(static_cast<std::int64_t>(result.size())) + bytesOf(std::int64_t{0}) + systems +
         document + result;
}

}  // namespace quiltmere::test
