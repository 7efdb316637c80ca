#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mvs/MVSMesh.h"

namespace quiltmere::mvs {

/// One attribute of a geometry buffer.
struct I3SVertexAttribute {
  const char* name;
  const char* valueType;
  int valueBytes;
  int valuesPerElement;
};

// A buffer is the two counts of its header, an array of each vertex attribute with an element for
// every corner, and an array of each feature attribute with a single element.
constexpr const char* kI3SHeaderCounts[] = {"vertexCount", "featureCount"};
constexpr std::uint64_t kI3SHeaderBytes = 8;
constexpr I3SVertexAttribute kI3SVertexAttributes[] = {{"position", "Float32", 4, 3},
                                                       {"normal", "Float32", 4, 3},
                                                       {"uv0", "Float32", 4, 2},
                                                       {"color", "UInt8", 1, 4}};
constexpr I3SVertexAttribute kI3SFeatureAttributes[] = {{"id", "UInt64", 8, 1},
                                                        {"faceRange", "UInt32", 4, 2}};

/// Three elements for each live face of a mesh, in the order of the faces.
struct I3SCornerArrays {
  std::vector<Eigen::Vector3f> positions;
  std::vector<Eigen::Vector3f> normals;
  /// v runs down the image. A corner without coordinates has (-1, -1).
  std::vector<Eigen::Vector2f> texCoords;
};

/// The mesh must have its normal property.
I3SCornerArrays ExtractCornerArrays(const MVSMesh& mesh);

/// All corners are white, and belong to one feature. There must be at least one triangle.
std::string encodeGeometryBuffer(const I3SCornerArrays& corners, std::int64_t featureId);

}  // namespace quiltmere::mvs
