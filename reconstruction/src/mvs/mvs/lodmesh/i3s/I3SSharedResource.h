#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "foundation/text/TreeValues.h"

namespace quiltmere::mvs {

struct I3SMaterialDefinition {
  /// Red, green and blue, from 0 to 1.
  std::array<double, 3> diffuse{1, 1, 1};
};

/// A JPEG that fills its file.
struct I3STextureImage {
  std::string id;
  /// Relative to the shared resource's folder, and without an extension.
  std::string href;
  /// The width in pixels.
  std::int32_t size = 0;
  std::uint64_t length = 0;
};

struct I3STextureDefinition {
  I3STextureImage image;
};

/// The materials and textures of a node. Their keys must not hold a '.'.
struct I3SSharedResource {
  /// Below the layer's folder.
  Path ResourcePath() const;

  std::string nodeId;
  std::map<std::string, I3SMaterialDefinition> materialDefinitions;
  std::map<std::string, I3STextureDefinition> textureDefinitions;
};

void writeTree(Tree& node, const I3SMaterialDefinition& material);
void writeTree(Tree& node, const I3STextureImage& image);
void writeTree(Tree& node, const I3STextureDefinition& texture);
void writeTree(Tree& node, const I3SSharedResource& document);

}  // namespace quiltmere::mvs
