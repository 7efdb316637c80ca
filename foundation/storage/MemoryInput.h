#pragma once

#include <istream>
#include <string_view>

namespace quiltmere {

/// Reads bytes that lie in memory, without copying them. They must outlive it. It cannot seek.
class MemoryInput : private std::streambuf, public std::istream {
 public:
  explicit MemoryInput(std::string_view bytes) : std::istream(this) {
    char* const start = const_cast<char*>(bytes.data());
    setg(start, start, start + bytes.size());
    std::istream::imbue(std::locale::classic());
  }
};

}  // namespace quiltmere
