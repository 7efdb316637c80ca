#pragma once

#include "mvs/lodmesh/LodMeshWriter.h"
#include "mvs/lodmesh/i3s/I3SLayerFolder.h"
#include "mvs/lodmesh/i3s/I3SNodeLinks.h"

namespace quiltmere::mvs {

/// Writes an I3S 1.6 scene layer in two halves. `WriteScene` gives each tile its leaf in the
/// layer's tree, and `PublishScene` writes the layer document and the nodes above the leaves. A
/// tile's writer then takes its leaf's id as the option "TilePath", and its parent's box as "BBox"
/// ("minx" to "maxz"); its output folder stands for the layer's.
///
/// All three reference systems are needed, and `I3SSystemCodes` must accept the output's.
class I3SLodMeshWriter : public LodMeshWriter {
 public:
  static I3SLodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new I3SLodMeshWriter(settings));
  }

  std::wstring Extension() const override { return L"i3s"; }
  bool PublishScene(const Path& publishPath, const std::vector<TileLayoutInfo>& tiles,
                    const std::string& reconSRS, const std::string& meshSRS,
                    const std::string& outputSRS) override;
  /// Refuses an output system without a log line, since it is tried for every production.
  bool WriteScene(const std::vector<TileLayoutInfo>& tiles, const std::string& reconSRS,
                  const std::string& meshSRS, const std::string& outputSRS,
                  TileOutputs& tileOutputs) override;

  bool UsesNodeBrackets() const override { return false; }
  bool BeginTree(const LodTree* tree) override;
  bool EndTree(const LodTree* tree) override;
  bool BeginNode(const LodNode*, const Textures&) override { return true; }
  bool WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) override;
  bool EndNode(const LodNode*, const Textures&) override { return true; }

 private:
  explicit I3SLodMeshWriter(const LodMeshWriterSettings& settings) : LodMeshWriter(settings) {}

  I3SLayerFolder LayerFolder(const Path& folder);
  BoundingBox3D ParentBoxOption() const;
  /// As `TransformVertices` into the output system, which also gives the mesh its normal property.
  bool PlaceWithNormals(MVSMesh& mesh, const Eigen::Vector3d& origin) const;
  bool WriteResources(MVSMesh& mesh, const Textures& textures, I3SNodeIndexDocument& document);

  /// Set from `BeginTree` to `EndTree`.
  std::optional<I3STileLinks> links_;
  std::int64_t featureCounter_ = 0;
};

}  // namespace quiltmere::mvs
