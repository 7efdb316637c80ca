#pragma once

#include "mvs/lodmesh/LodMeshWriter.h"

namespace quiltmere::mvs {

/// Writes each node as a Wavefront OBJ file, with its material library and JPEG textures beside it.
/// A file holds one mesh, and does not link to other nodes.
class OBJLodMeshWriter : public LodMeshWriter {
 public:
  static OBJLodMeshWriter* Create(const LodMeshWriterSettings& settings) {
    return Initialized(new OBJLodMeshWriter(settings));
  }

  std::wstring Extension() const override { return L"obj"; }
  bool UsesNodeBrackets() const override { return true; }
  bool BeginNode(const LodNode* node, const Textures& textures) override;
  bool WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) override;
  bool EndNode(const LodNode* node, const Textures& textures) override;

 private:
  explicit OBJLodMeshWriter(const LodMeshWriterSettings& settings) : LodMeshWriter(settings) {}

  bool WriteMaterialFile(const MVSMesh& mesh);

  /// Empty outside `BeginNode` and `EndNode`.
  Path objPath_;
  bool objWritten_ = false;
};

}  // namespace quiltmere::mvs
