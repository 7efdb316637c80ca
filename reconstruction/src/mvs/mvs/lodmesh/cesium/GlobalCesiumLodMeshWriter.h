#pragma once

#include "mvs/lodmesh/cesium/GeographicCell.h"
#include "mvs/lodmesh/cesium/GridPublisher.h"
#include "mvs/lodmesh/cesium/TilesetWriter.h"

namespace quiltmere::mvs {

/// Writes a tile as 3D Tiles with glTF 1.0, filed in a geographic grid of folders that all tiles
/// share. The output system must be ECEF, and the root's id empty.
///
/// Files are written beside the output folder. `EndTree` gives them short names, copies them beside
/// the root tileset, and only then enters the tile there; that empties `WrittenFiles`. After that,
/// the content files of the tile's earlier run are removed.
class GlobalCesiumLodMeshWriter : public TilesetWriter {
 public:
  static GlobalCesiumLodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new GlobalCesiumLodMeshWriter(settings));
  }

  bool BeginTree(const LodTree* tree) override;
  bool WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) override;
  bool EndTree(const LodTree* tree) override;

 private:
  static constexpr int kSubtreeDepth = 1024;

  explicit GlobalCesiumLodMeshWriter(const LodMeshWriterSettings& settings)
      : TilesetWriter(settings, kSubtreeDepth) {}

  bool Init() override;
  B3dmForm ContentForm() const override;
  Path DocumentFolder() const override { return outputFolder_.parent_path(); }
  Path ContentPath(const LodNode* node) const override;
  Path DeepestLink(const LodNode* node) const override { return ContentPath(node); }

  GeographicCell CellOf(const LodNode* node) const;
  std::vector<Path> WrittenTilesets() const;
  bool PublishFiles(GridPublisher& publisher);

  RefPtr<core::SRSTransformation> ecefToWgs84_;
  /// By the path of each content file that was written.
  std::map<Path, GeographicCell> cells_;
};

}  // namespace quiltmere::mvs
