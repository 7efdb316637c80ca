/*
 * Puts one LOD node at a time on disk as an OBJ file with its material library and textures.
 * BeginNode writes the textures and keeps the path, WriteNode writes the library and then the
 * mesh, and EndNode records the OBJ file and clears the state, so a node needs the three calls in
 * that order.
 */
#include "mvs/lodmesh/obj/OBJLodMeshWriter.h"

#include "foundation/storage/OFStream.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/TextureFiles.h"
#include "mvs/lodmesh/obj/ObjText.h"

namespace quiltmere::mvs {

bool OBJLodMeshWriter::BeginNode(const LodNode* node, const Textures& textures) {
  objPath_.clear();
  objWritten_ = false;
  const auto file = OpenNodeFile(node);
  // The path is kept only after this succeeds; otherwise objPath_ stays empty and WriteNode
  // refuses the node.
  if (!file || !writeTextureFiles(*file, textures, textureQuality_, writtenFiles_)) return false;
  objPath_ = *file;
  return true;
}

bool OBJLodMeshWriter::WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) {
  if (objPath_.empty()) return FailWithoutNodeFile();
  if (objWritten_) return fail("an OBJ file holds one node: ", objPath_);
  if (!PlaceMesh(node, *mesh, textures.size(), settings_.origin)) return false;

  OFStream obj(objPath_);
  if (!obj) return fail("write file:", objPath_, " failed");
  objWritten_ = WriteMaterialFile(*mesh) && ((writeObj(obj, objPath_, *mesh) && obj.Close()) ||
                                             fail("Write Obj Failed:", objPath_));
  return objWritten_;
}

bool OBJLodMeshWriter::WriteMaterialFile(const MVSMesh& mesh) {
  const Path file = materialFileName(objPath_);
  OFStream mtl(file);
  if (!mtl) return fail("write mtl file: ", file, "failed");
  mtl << materialLibraryText(objPath_, mesh, settings_);
  if (!mtl.Close()) return fail("write and close mtl file: ", file, "failed");
  writtenFiles_.push_back(file);
  return true;
}

bool OBJLodMeshWriter::EndNode(const LodNode*, const Textures&) {
  // Without a successful WriteNode the OBJ file is not listed, though textures or a library
  // written earlier may be.
  if (objWritten_) writtenFiles_.push_back(objPath_);
  objPath_.clear();
  objWritten_ = false;
  return true;
}

}  // namespace quiltmere::mvs
