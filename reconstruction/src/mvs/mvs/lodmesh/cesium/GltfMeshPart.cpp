/*
 * Converts mesh parts to the arrays that glTF needs: float positions around a centre in a Y-up
 * frame, with texture coordinates or normals.
 */
#include "mvs/lodmesh/cesium/GltfMeshPart.h"

#include "mvs/MeshPart.h"

namespace quiltmere::mvs {
namespace {

// The highest index is then 65535, which still fits in 16 bits.
constexpr std::size_t kMaxVertices = 65536;

// A rotation about x: (1, 2, 3) becomes (1, 3, -2), so triangles keep their winding.
Eigen::Vector3f toYUp(const Eigen::Vector3d& zUp) {
  return Eigen::Vector3d(zUp.x(), zUp.z(), -zUp.y()).cast<float>();
}

GltfMeshPart toGltf(const MeshPart& source, const MVSMesh& mesh, const Eigen::Vector3d& centre) {
  GltfMeshPart part;
  part.texture = source.texture;
  part.indices.assign(source.triangles.begin(), source.triangles.end());
  part.positions.reserve(source.positions.size());
  part.texCoords.reserve(source.texCoords.size());
  for (const Eigen::Vector3d& position : source.positions) {
    // The centre is subtracted in double precision, before the cast to float would round large
    // coordinates.
    part.bounds.extend(part.positions.emplace_back(toYUp(position - centre)));
  }
  for (const Eigen::Vector2f& uv : source.texCoords) part.texCoords.push_back(flipV(uv));
  if (!part.IsTextured()) {
    part.normals.reserve(source.meshVertices.size());
    for (const VertexIndex vertex : source.meshVertices) {
      part.normals.push_back(toYUp(mesh.ComputeVertexNormal(vertex)));
    }
  }
  return part;
}

}  // namespace

std::vector<GltfMeshPart> buildGltfParts(const MVSMesh& mesh, const Eigen::Vector3d& centre) {
  std::vector<GltfMeshPart> parts;
  for (const MeshPart& part : splitParts(buildMeshParts(mesh), kMaxVertices)) {
    parts.push_back(toGltf(part, mesh, centre));
  }
  return parts;
}

}  // namespace quiltmere::mvs
