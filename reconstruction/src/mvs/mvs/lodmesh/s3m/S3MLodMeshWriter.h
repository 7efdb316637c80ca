#pragma once

#include "mvs/lodmesh/LodMeshWriter.h"
#include "mvs/lodmesh/s3m/S3MBWriter.h"

namespace quiltmere::mvs {

/// Writes each node as an S3MB file relative to the settings' origin, and the tree as a tile-info
/// document. `EndTree` enters the tile in the scene file, which must exist by then: the option
/// "scene_json", or else "3dtiles.scp" beside the output folder. That file expects the tile's
/// folder beside it, and in it the root's file; both bear the tile's name, with '_' for each blank.
class S3MLodMeshWriter : public LodMeshWriter {
 public:
  static S3MLodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new S3MLodMeshWriter(settings));
  }

  /// That of the tile-info document; node files have "s3mb" in its place.
  std::wstring Extension() const override { return L"json"; }
  bool UsesNodeBrackets() const override { return true; }
  bool BeginNode(const LodNode* node, const Textures& textures) override;
  bool WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) override;
  bool EndNode(const LodNode* node, const Textures& textures) override;
  bool EndTree(const LodTree* tree) override;

 private:
  explicit S3MLodMeshWriter(const LodMeshWriterSettings& settings) : LodMeshWriter(settings) {}

  /// As "Tile_0003_Geo", after the open file.
  std::string NumberedName(std::size_t number, const char* kind) const;
  std::string GeometryName(std::size_t number) const { return NumberedName(number, "Geo"); }
  std::string MaterialName(std::size_t texture) const { return NumberedName(texture, "mat"); }
  std::string TextureName(std::size_t texture) const { return NumberedName(texture, "tex"); }

  std::vector<S3MBWriter::Skeleton> BuildGeometries(const MVSMesh& mesh);
  std::string AddUntexturedMaterial(const MVSMesh& mesh);
  void AddPageLODs(const LodNode* node, std::vector<S3MBWriter::Skeleton> geometries);

  bool WriteTileInfo(const LodNode* root);
  void DescribeNode(Tree& info, const LodNode* node, std::int32_t minLevel) const;

  /// Empty outside `BeginNode` and `EndNode`.
  Path nodeFilePath_;
  S3MBWriter s3mbWriter_;
  std::size_t geometryCounter_ = 0;
};

}  // namespace quiltmere::mvs
