#pragma once

#include <vector>

#include "foundation/image/RgbImage.h"

// The JPEG files that lie beside a node file, in the formats that have them.

namespace quiltmere::mvs {

/// For "folder/Tile.obj" and 3, "folder/Tile_0003.jpg".
Path TextureFileName(const Path& basePath, std::size_t index);

/// Writes the images in order, up to the first failure, and appends each finished file to `saved`.
bool writeTextureFiles(const Path& nodeFile, const std::vector<RgbImage>& textures, int quality,
                       std::vector<Path>& saved);

}  // namespace quiltmere::mvs
