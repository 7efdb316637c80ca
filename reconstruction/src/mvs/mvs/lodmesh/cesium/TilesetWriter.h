#pragma once

#include "mvs/lodmesh/LodMeshWriter.h"

namespace quiltmere::mvs {

enum class B3dmForm;

/// What the two 3D Tiles writers share. Every node becomes a b3dm file, in absolute output
/// coordinates; one whose id is a multiple of `subtreeDepth` characters long also starts a tileset
/// document, which lists that many levels below it.
///
/// The root tileset must exist before `EndTree`. It is the option "scene_json", or else
/// "3dtiles.json" beside the output folder.
class TilesetWriter : public LodMeshWriter {
 public:
  std::wstring Extension() const override { return L"json"; }
  bool UsesNodeBrackets() const override { return false; }
  bool BeginNode(const LodNode*, const Textures&) override { return true; }
  bool WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) override;
  bool EndNode(const LodNode*, const Textures&) override { return true; }

 protected:
  TilesetWriter(const LodMeshWriterSettings& settings, int subtreeDepth)
      : LodMeshWriter(settings), subtreeDepth_(subtreeDepth) {}

  virtual B3dmForm ContentForm() const = 0;
  /// Where tileset documents are written; the next two paths start there.
  virtual Path DocumentFolder() const = 0;
  virtual Path ContentPath(const LodNode* node) const = 0;
  /// What a document links for a node on its deepest level.
  virtual Path DeepestLink(const LodNode* node) const = 0;

  Path RootTilesetPath() const { return ScenePath("3dtiles.json"); }
  Path ContentFileName(const LodNode* node) const;
  BoundingBox3D NodeBox(const LodNode* node) const;
  /// The tile's entry for the root tileset, from whose folder `tileset` leads to its top document.
  Tree MakeSceneEntry(const LodNode* root, const Path& tileset) const;

  double geometricErrorFactor_ = 1;

 private:
  bool WriteContent(const LodNode* node, const MVSMesh& mesh, const Textures& textures);
  bool WriteTileset(const LodNode* node);
  void WriteTilesetNode(Tree& tile, const LodNode* base, const LodNode* node,
                        int depthBudget) const;
  void RemoveContentOfChildren(const LodNode* node);
  void AddGeometricError(Tree& tile, double error) const;

  const int subtreeDepth_;
};

}  // namespace quiltmere::mvs
