#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/image/RgbImage.h"

namespace quiltmere::mvs {

/// How often both sides of a picture that is not empty can be halved without remainder.
std::uint32_t highestMipLevel(const RgbImage& image);

/// The bare DXT5 blocks of levels 0 to `highestMipLevel`, at the highest quality and on all cores.
/// None when the picture is empty, too large, or refused by the compressor.
std::optional<std::string> compressDxt5(const RgbImage& image);

}  // namespace quiltmere::mvs
