#pragma once

#include <cstdint>
#include <string>

#include <quiltmereSDK/BoundingBox.h>

#include "foundation/text/TreeValues.h"

namespace quiltmere::mvs {

/// Describes the geometry buffer that `encodeGeometryBuffer` makes of that many corners.
struct I3SGeometry {
  std::int64_t id = 0;
  /// Paths into the shared resource; `texture` is empty for none.
  std::string material;
  std::string texture;
  std::uint64_t cornerCount = 0;
};

struct I3SFeature {
  std::int64_t id = 0;
  /// In the output system.
  quiltmereSDK::BoundingBox3D mbb;
  std::string layer;
};

/// The features document of a node, whose whole geometry is one feature.
struct I3SFeatureData {
  /// Without the extension.
  static constexpr char kName[] = "0";

  /// Below the layer's folder.
  Path ResourcePath() const;

  std::string nodeId;
  I3SFeature feature;
  I3SGeometry geometry;
};

void writeTree(Tree& node, const I3SFeatureData& document);

}  // namespace quiltmere::mvs
