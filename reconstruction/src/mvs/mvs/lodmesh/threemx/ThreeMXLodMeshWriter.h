#pragma once

#include "mvs/lodmesh/LodMeshWriter.h"
#include "mvs/lodmesh/threemx/ThreeMXFile.h"

namespace quiltmere::mvs {

/// Writes each node as a 3MXB file, and enters the tile in the production's root file, which must
/// exist by then. That file is the option "scene_json", or else "Data/Production.3mxb" beside the
/// settings' output path; it expects the node files in a folder beside it, named after the tile.
class ThreeMXLodMeshWriter : public LodMeshWriter {
 public:
  static ThreeMXLodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new ThreeMXLodMeshWriter(settings));
  }

  std::wstring Extension() const override { return L"3mxb"; }
  bool UsesNodeBrackets() const override { return true; }
  bool BeginNode(const LodNode* node, const Textures& textures) override;
  bool WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) override;
  bool EndNode(const LodNode* node, const Textures& textures) override;
  bool EndTree(const LodTree* tree) override;

 private:
  explicit ThreeMXLodMeshWriter(const LodMeshWriterSettings& settings) : LodMeshWriter(settings) {}

  bool Init() override;
  Path DataFolder() const { return settings_.outputPath.parent_path() / "Data"; }
  bool AddGeometries(const MVSMesh& mesh, ThreeMXNode& entry);

  Path sceneFilePath_;
  /// Empty outside `BeginNode` and `EndNode`.
  Path nodeFilePath_;
  ThreeMXNodeFile nodeFile_;
};

}  // namespace quiltmere::mvs
