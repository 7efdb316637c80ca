/*
 * Flattens a mesh into arrays with one element per face corner and packs them into a node's binary
 * geometry buffer. No index is written, so a vertex is repeated for each face that uses it, and
 * each corner can have its own texture coordinates. The order of the writes is the order of the
 * attribute tables in the header.
 */
#include "mvs/lodmesh/i3s/I3SGeometryBuffer.h"

#include "foundation/storage/BinaryWriter.h"

namespace quiltmere::mvs {

I3SCornerArrays ExtractCornerArrays(const MVSMesh& mesh) {
  const HalfedgeSurface& surface = mesh.Surface();
  const PropertyMap<Eigen::Vector3f> normals = mesh.FindVertexNormalProperty();
  const MVSMesh::UVMap* map = mesh.FindTexturedUVMap();
  const Eigen::Vector2f noCoordinates(-1, -1);

  I3SCornerArrays corners;
  const std::size_t count = 3 * surface.LiveCount(Element::Face);
  corners.positions.reserve(count);
  corners.normals.reserve(count);
  corners.texCoords.reserve(count);
  for (const FaceIndex face : surface.Live(Element::Face)) {
    for (const HalfedgeIndex corner : surface.Corners(face)) {
      const VertexIndex vertex = surface.Target(corner);
      corners.positions.push_back(surface.Point(vertex).cast<float>());
      corners.normals.push_back(normals[vertex]);
      // `map` is null for a mesh without a textured UV map, and a mapped mesh can still have
      // corners without coordinates.
      const bool mapped = map && map->HasUV(map->uvIndex[corner]);
      corners.texCoords.push_back(mapped ? flipV(map->UV(map->uvIndex[corner])) : noCoordinates);
    }
  }
  return corners;
}

std::string encodeGeometryBuffer(const I3SCornerArrays& corners, std::int64_t featureId) {
  constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;
  const std::size_t count = corners.positions.size();
  BinaryWriter buffer;
  buffer.Write<std::uint32_t>(count);
  buffer.Write<std::uint32_t>(1);
  buffer.WriteArray(corners.positions);
  buffer.WriteArray(corners.normals);
  buffer.WriteArray(corners.texCoords);
  // One 32-bit value per corner fills the four UInt8 values of "color".
  buffer.WriteArray(std::vector<std::uint32_t>(count, kOpaqueWhite));
  buffer.Write<std::uint64_t>(featureId);
  buffer.Write<std::uint32_t>(0);
  // The last face is inclusive, so 36 corners give 11.
  buffer.Write<std::uint32_t>(count / 3 - 1);
  return buffer.TakeBytes();
}

}  // namespace quiltmere::mvs
