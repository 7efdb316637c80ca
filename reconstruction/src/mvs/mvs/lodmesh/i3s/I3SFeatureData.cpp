/*
 * Builds the JSON tree of a node's features document from one `I3SFeatureData`: an entry for the
 * feature and an entry for the geometry buffer. Both entries begin with the same head, so they
 * carry the same geometry id. The byte offsets are summed here from the attribute tables of
 * I3SGeometryBuffer.h and are not read from a finished buffer. Those tables and the order in which
 * `encodeGeometryBuffer` writes its arrays must therefore change together.
 */
#include "mvs/lodmesh/i3s/I3SFeatureData.h"

#include "mvs/lodmesh/JsonDocument.h"
#include "mvs/lodmesh/i3s/I3SGeometryBuffer.h"
#include "mvs/lodmesh/i3s/I3SNodeIndexDocument.h"

namespace quiltmere::mvs {
namespace {

void writeGeometryHead(Tree& node, const I3SGeometry& geometry, const char* type) {
  addTreeValue(node, "id", geometry.id);
  addTreeValue(node, "type", type);
  addTreeArray(node, "transformation", kIdentityMatrix);
}

void writeGeometryReference(Tree& node, const I3SGeometry& geometry) {
  writeGeometryHead(node, geometry, "GeometryReference");
  Tree& params = addChild(node, "params");
  addTreeValue(params, "type", "GeometryReference");
  addTreeValue(params, "href", "/geometryData/1");
  // Both ends are inclusive: 36 corners make 12 triangles and the range 0 to 11. The count is
  // unsigned, so it must be at least 3, or the subtraction wraps.
  addTreeArray(params, "faceRange", {std::uint64_t{0}, geometry.cornerCount / 3 - 1});
  addTreeValue(params, "lodGeometry", true);
}

void writeFeature(Tree& node, const I3SFeature& feature, const I3SGeometry& geometry) {
  const auto& [min, max] = feature.mbb;
  const Eigen::Vector3d centre = feature.mbb.GetCenter();
  addTreeValue(node, "id", feature.id);
  // Only x and y of the centre go here; the heights are found in `mbb`.
  addTreeArray(node, "position", {centre.x(), centre.y()});
  addTreeArray(node, "pivotOffset", {0, 0, 0});
  addTreeArray(node, "mbb", {min.x(), min.y(), min.z(), max.x(), max.y(), max.z()});
  addTreeValue(node, "layer", feature.layer);
  writeGeometryReference(addChild(node, "geometries."), geometry);
}

/// Describes arrays of `count` elements that begin at `offset`, and gives the offset after them.
template <class Attributes>
std::uint64_t writeAttributes(Tree& node, const Attributes& attributes, std::uint64_t count,
                              std::uint64_t offset) {
  for (const I3SVertexAttribute& attribute : attributes) {
    Tree& array = addChild(node, attribute.name);
    addTreeValue(array, "byteOffset", offset);
    addTreeValue(array, "count", count);
    addTreeValue(array, "valueType", attribute.valueType);
    addTreeValue(array, "valuesPerElement", attribute.valuesPerElement);
    // With 36 corners, positions begin at byte 8, normals at 8 + 36 * 12 = 440, uv0 at 872 and
    // colours at 1160, and the result is 1304.
    offset += count * attribute.valuesPerElement * attribute.valueBytes;
  }
  return offset;
}

void writeGeometry(Tree& node, const I3SGeometry& geometry) {
  writeGeometryHead(node, geometry, "ArrayBufferView");
  Tree& params = addChild(node, "params");
  addTreeValue(params, "type", "triangles");
  addTreeValue(params, "material", geometry.material);
  addTreeValue(params, "texture", geometry.texture);
  const std::uint64_t afterVertices =
      writeAttributes(addChild(params, "vertexAttributes"), kI3SVertexAttributes,
                      geometry.cornerCount, kI3SHeaderBytes);
  // The feature arrays follow the last vertex array directly and have one element each, since the
  // node is a single feature.
  writeAttributes(addChild(params, "featureAttributes"), kI3SFeatureAttributes, 1, afterVertices);
}

}  // namespace

Path I3SFeatureData::ResourcePath() const {
  return i3sNodeFolder(nodeId) / "features" / concat(kName, ".json");
}

void writeTree(Tree& node, const I3SFeatureData& document) {
  writeFeature(addChild(node, "featureData."), document.feature, document.geometry);
  writeGeometry(addChild(node, "geometryData."), document.geometry);
}

}  // namespace quiltmere::mvs
