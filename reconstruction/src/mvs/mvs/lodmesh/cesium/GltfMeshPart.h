#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Geometry>

#include "mvs/MVSMesh.h"

namespace quiltmere::mvs {

/// Triangles of one texture with at most 65,536 vertices, in glTF's frame: y is up, and v runs
/// down.
struct GltfMeshPart {
  bool IsTextured() const { return texture != kNoTexture; }

  std::int32_t texture = kNoTexture;
  /// Relative to the node's centre.
  std::vector<Eigen::Vector3f> positions;
  Eigen::AlignedBox3f bounds;
  /// A textured part has texture coordinates; any other has normals, which may be zero.
  std::vector<Eigen::Vector2f> texCoords;
  std::vector<Eigen::Vector3f> normals;
  std::vector<std::uint16_t> indices;
};

/// The parts of each texture in turn, then those of the faces without one.
std::vector<GltfMeshPart> buildGltfParts(const MVSMesh& mesh, const Eigen::Vector3d& centre);

}  // namespace quiltmere::mvs
