#include "mvs/lodmesh/cesium/TilesetWriter.h"

#include <algorithm>

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/JsonDocument.h"
#include "mvs/lodmesh/JsonSceneIndex.h"
#include "mvs/lodmesh/cesium/B3dm.h"

namespace quiltmere::mvs {
namespace {

void addSphere(Tree& tile, const BoundingBox3D& box) {
  const Eigen::Vector3d centre = box.GetCenter();
  addTreeArray(tile, "boundingVolume.sphere",
               {centre.x(), centre.y(), centre.z(), boundingRadius(box)});
}

/// The error of showing nothing of the document that the node starts.
double errorWithout(const LodNode* node) {
  if (node->parent) return lodLevelScale(node->level - 1);
  const BoundingBox3D& box = node->userData ? node->userData->BoundingBox() : node->box;
  return box.IsValid() ? box.GetMaxLength() : 0;
}

}  // namespace

bool TilesetWriter::WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) {
  if (!OpenNodeFile(node) || !PlaceMesh(node, *mesh, textures.size(), Eigen::Vector3d::Zero()) ||
      !WriteContent(node, *mesh, textures)) {
    return false;
  }
  return node->id.size() % subtreeDepth_ != 0 || WriteTileset(node);
}

Path TilesetWriter::ContentFileName(const LodNode* node) const {
  return toPath(LinkedFileName(node)).replace_extension(".b3dm");
}

BoundingBox3D TilesetWriter::NodeBox(const LodNode* node) const {
  return WrittenOrFallbackBox(node, Eigen::Vector3d::Zero());
}

Tree TilesetWriter::MakeSceneEntry(const LodNode* root, const Path& tileset) const {
  const BoundingBox3D box = NodeBox(root);
  Tree entry;
  addSphere(entry, box);
  AddGeometricError(entry, boundingRadius(box));
  Tree& link = addChild(entry, "children.");
  addSphere(link, box);
  AddGeometricError(link, lodLevelScale(root->level));
  addTreeValue(link, "content.url", NormalizeUrl(tileset.string()));
  return entry;
}

bool TilesetWriter::WriteContent(const LodNode* node, const MVSMesh& mesh,
                                 const Textures& textures) {
  const Path file = DocumentFolder() / ContentPath(node);
  if (!createParentDirectories(file)) return fail("create directory Failed", file.parent_path());
  const auto model = GltfModel::Build(mesh, textures, NodeBox(node).GetCenter(), textureQuality_);
  if (!model ||
      !writeB3DM(file, *model, ContentForm(), node->parent ? Mipmaps::Off : Mipmaps::On)) {
    return fail("write WriteB3DM failed.", file);
  }
  writtenFiles_.push_back(file);
  return true;
}

bool TilesetWriter::WriteTileset(const LodNode* node) {
  Tree tileset;
  setTilesetVersion(tileset);
  addTreeValue(tileset, "asset.gltfUpAxis", "Y");
  AddGeometricError(tileset, errorWithout(node));
  WriteTilesetNode(addChild(tileset, "root"), node, node, subtreeDepth_);

  const Path file = DocumentFolder() / toPath(LinkedFileName(node));
  if (!writeJsonFile(file, tileset, JsonLayout::Pretty, "open file failed: ")) return false;
  writtenFiles_.push_back(file);
  if (!WrittenBox(node).IsValid()) RemoveContentOfChildren(node);
  return true;
}

void TilesetWriter::WriteTilesetNode(Tree& tile, const LodNode* base, const LodNode* node,
                                     int depthBudget) const {
  addSphere(tile, NodeBox(node));
  if (node == base) addTreeValue(tile, "refine", "REPLACE");
  AddGeometricError(tile, lodLevelScale(node->level));
  addTreeValue(tile, "content.url", depthBudget > 0 ? ContentPath(node) : DeepestLink(node));

  // Without a valid box there is nothing to show below.
  if (depthBudget == 0 || !WrittenBox(node).IsValid()) return;
  for (const auto& child : node->children) {
    WriteTilesetNode(addChild(tile, "children."), base, child.get(), depthBudget - 1);
  }
}

void TilesetWriter::RemoveContentOfChildren(const LodNode* node) {
  for (const auto& child : node->children) {
    // In a free tree, a child that was never written goes by the name of this very node.
    const Path content = ContentPath(child.get());
    if (content == ContentPath(node)) continue;
    const Path file = DocumentFolder() / content;
    removeFile(file);
    writtenFiles_.erase(std::remove(writtenFiles_.begin(), writtenFiles_.end(), file),
                        writtenFiles_.end());
  }
}

void TilesetWriter::AddGeometricError(Tree& tile, double error) const {
  addTreeValue(tile, "geometricError", geometricErrorFactor_ * error);
}

}  // namespace quiltmere::mvs
