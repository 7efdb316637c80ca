#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quiltmere {

class RgbImage;

/// The bytes of a baseline JPEG file, for interleaved pixels of 1 or 3 channels. The quality is
/// clamped to 0 to 100. None when the picture is empty, or too large for the format (65,500 pixels
/// a side). Any thread may call it.
std::optional<std::string> EncodeJpeg(const std::uint8_t* pixels, int width, int height,
                                      int channels, int quality);
std::optional<std::string> EncodeJpeg(const RgbImage& image, int quality);

}  // namespace quiltmere
