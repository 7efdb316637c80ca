#pragma once

#include "mvs/lodmesh/cesium/TilesetWriter.h"

namespace quiltmere::mvs {

/// Writes a tile as 3D Tiles in a folder of its own. The root tileset expects that folder beside
/// it, and in it the top document; both bear the tile's name, with '_' for each blank.
///
/// Further options: "GeometryErrorFactor" (1) scales every geometric error, and a "GLTF_VERSION" of
/// 1 asks for glTF 1.0 in place of 2.0.
class CesiumLodMeshWriter : public TilesetWriter {
 public:
  static CesiumLodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new CesiumLodMeshWriter(settings));
  }

  bool EndTree(const LodTree* tree) override;

 private:
  static constexpr int kSubtreeDepth = 10;

  explicit CesiumLodMeshWriter(const LodMeshWriterSettings& settings)
      : TilesetWriter(settings, kSubtreeDepth) {}

  bool Init() override;
  B3dmForm ContentForm() const override;
  Path DocumentFolder() const override { return outputFolder_; }
  Path ContentPath(const LodNode* node) const override { return ContentFileName(node); }
  Path DeepestLink(const LodNode* node) const override { return toPath(LinkedFileName(node)); }
};

}  // namespace quiltmere::mvs
