#pragma once

namespace quiltmere::mvs {

enum class GraphStyle {
  /// For viewers: unlit and unnamed, with vertices relative to the production's origin.
  Plain,
  /// For modelling programs: lit and named, with smooth normals, and each mesh centred under a
  /// transform.
  Placed,
};

}  // namespace quiltmere::mvs
