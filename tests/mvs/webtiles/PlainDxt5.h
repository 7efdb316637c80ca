#pragma once

#include <string>

#include "foundation/image/RgbImage.h"

namespace quiltmere::test {

/// DXT5 with mipmaps in one call of NVTT, with the options of the S3MB files: the picture that the
/// writer's faster way must give.
std::string plainDxt5(const RgbImage& image);

/// The first picture of many colours that NVTT compresses in a process may differ in its first
/// block from what later calls give. This makes that picture.
void warmUpNvtt();

}  // namespace quiltmere::test
