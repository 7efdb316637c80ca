#pragma once

#include <functional>
#include <vector>

#include "mvs/MVSMesh.h"

// A mesh as renderers want it: indexed triangle lists, one for each texture.

namespace quiltmere::mvs {

struct FaceGroup {
  std::int32_t texture = kNoTexture;
  std::vector<FaceIndex> faces;
};

/// The live faces in ascending order: a group for each texture of the default UV map, then one for
/// `kNoTexture`. Groups may be empty. Faces that name a texture which the map does not list are in
/// none, except that all faces of an untextured mesh are in its single group.
std::vector<FaceGroup> groupFacesByTexture(const MVSMesh& mesh);

/// Triangles of one texture. Its vertices are the distinct pairs of mesh vertex and UV index, in
/// the order of their first use.
struct MeshPart {
  BoundingBox3D BoundingBox() const;

  std::int32_t texture = kNoTexture;
  /// The mesh vertex behind each position, by which to look up its normal.
  std::vector<VertexIndex> meshVertices;
  std::vector<Eigen::Vector3d> positions;
  /// One for each position, as the mesh has it; empty without a texture.
  std::vector<Eigen::Vector2f> texCoords;
  /// Three indices into `positions` for each triangle.
  std::vector<std::uint32_t> triangles;
};

/// One part for each group of `groupFacesByTexture` that has faces, in that order.
std::vector<MeshPart> buildMeshParts(const MVSMesh& mesh);

/// Halves each part at the median of its triangles' centroids until `needsSplit` is content with
/// every piece. The pieces of a part take its place, in breadth-first order.
std::vector<MeshPart> splitParts(std::vector<MeshPart> parts,
                                 const std::function<bool(const MeshPart&)>& needsSplit);
/// The same pieces as for a `needsSplit` that refuses a part of more than `maxVertices` vertices,
/// found without copying a piece before it is known to be small enough.
std::vector<MeshPart> splitParts(std::vector<MeshPart> parts, std::size_t maxVertices);

}  // namespace quiltmere::mvs
