#pragma once

#include <optional>
#include <string>

#include "mvs/MeshPart.h"

namespace quiltmere::mvs {

/// Whether a viewer could not draw the part with 16-bit indices.
bool NeedsSplit(const MeshPart& part);

/// The part as an OpenCTM stream (MG1, without normals); none, with an ERROR line, when the library
/// refuses it. Any thread may call it.
std::optional<std::string> EncodeCtm(const MeshPart& part);

}  // namespace quiltmere::mvs
