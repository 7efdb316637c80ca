#pragma once

#include <optional>
#include <vector>

#include "foundation/image/RgbImage.h"
#include "mvs/MVSMesh.h"

namespace quiltmere::mvs {

/// Makes one picture serve a textured mesh that has faces: the images that they use side by side,
/// with a grey patch for faces without one. A single image is given as it is.
///
/// `texCoords` has three for each live face, with v running down, and is changed to match. None,
/// with an ERROR line, when an image is empty or the picture would be too large for JPEG.
std::optional<RgbImage> packTextures(const MVSMesh& mesh, const std::vector<RgbImage>& textures,
                                     std::vector<Eigen::Vector2f>& texCoords);

}  // namespace quiltmere::mvs
