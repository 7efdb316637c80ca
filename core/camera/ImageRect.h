#pragma once

#include <cstdint>

namespace quiltmere::core {

/// A rectangle of pixels, given by its top-left corner and its size.
struct ImageRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool valid = false;
};

}  // namespace quiltmere::core
