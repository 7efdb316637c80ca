#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "foundation/text/TreeValues.h"

namespace quiltmere::mvs {

/// A minimum bounding sphere: its centre in the output system, and its radius in the meshes' units.
using I3SSphere = Eigen::Vector4d;

/// Its "href" is the folder of that id beside the referring node's.
struct I3SNodeReference {
  std::string id;
  I3SSphere mbs = I3SSphere::Zero();
};

struct I3SResourceReference {
  /// Relative to the node's folder, and without an extension.
  std::string href;
  /// The layer that the resource belongs to, or empty.
  std::string layerContent = {};
};

/// One node of a scene layer.
struct I3SNodeIndexDocument {
  /// Below the layer's folder.
  Path ResourcePath() const;

  std::string id;
  std::string version;
  std::int32_t level = 0;
  /// The size on screen, in pixels, from which the node gives way to its children.
  double maxError = 0;
  I3SSphere mbs = I3SSphere::Zero();
  std::optional<I3SNodeReference> parentNode;
  std::vector<I3SNodeReference> children;
  std::vector<I3SNodeReference> neighbors;
  std::vector<I3SResourceReference> featureData;
  std::vector<I3SResourceReference> geometryData;
  std::vector<I3SResourceReference> textureData;
  std::optional<I3SResourceReference> sharedResource;
};

/// The folder of all of a node's files, below the layer's.
Path i3sNodeFolder(const std::string& nodeId);

void writeTree(Tree& node, const I3SNodeReference& reference);
void writeTree(Tree& node, const I3SResourceReference& reference);
void writeTree(Tree& node, const I3SNodeIndexDocument& document);

}  // namespace quiltmere::mvs
