#pragma once

#include "foundation/platform/Path.h"
#include "mvs/lodmesh/cesium/Gltf1.h"

namespace quiltmere::mvs {

enum class B3dmForm {
  /// A feature table that declares no batches, then glTF 2.0 or 1.0.
  Gltf2,
  Gltf1,
  /// The header alone, then glTF 1.0.
  BareGltf1,
};

/// Writes a Batched 3D Model file; a failure is logged. Only glTF 1.0 heeds `mipmaps`.
bool writeB3DM(const Path& file, const GltfModel& model, B3dmForm form, Mipmaps mipmaps);

}  // namespace quiltmere::mvs
