#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/image/RgbImage.h"
#include "mvs/MVSMesh.h"
#include "mvs/lodmesh/i3s/I3SFeatureData.h"
#include "mvs/lodmesh/i3s/I3SLayerFolder.h"
#include "mvs/lodmesh/i3s/I3SNodeIndexDocument.h"
#include "mvs/lodmesh/i3s/I3SSharedResource.h"

namespace quiltmere::mvs {

/// What a node with triangles has besides its index document: one feature, one geometry, one
/// material and at most one texture. A call that fails has logged why.
class I3SNodeResources {
 public:
  I3SNodeResources(const std::string& nodeId, std::int64_t featureId);

  /// The mesh has faces and its normal property, and is in the output system less `origin`.
  bool ConvertMeshToI3S(const MVSMesh& mesh, const Eigen::Vector3d& origin,
                        const std::vector<RgbImage>& textures, int textureQuality);

  /// Writes the files, and makes the node's document refer to them.
  bool SaveNodeResources(I3SLayerFolder& folder, I3SNodeIndexDocument& document) const;

 private:
  void SetMaterial(const std::string& key, const I3SMaterialDefinition& material);
  bool ConvertTextureMaterial(const RgbImage& image, int quality);

  I3SFeatureData features_;
  I3SSharedResource shared_;
  std::string geometry_;
  /// Empty without a texture.
  std::string jpeg_;
};

}  // namespace quiltmere::mvs
