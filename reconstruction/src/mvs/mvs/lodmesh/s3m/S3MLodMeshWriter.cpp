/*
 * Exports a LOD tree as one S3MB file for each node, a JSON description of the tree and an entry
 * in a scene file. BeginNode sets the path and loads the textures into s3mbWriter_, WriteNode adds
 * geometries and links to child files, and EndNode saves the file and clears both. EndTree then
 * describes the tree and enters the tile. The names of geometries, materials and textures derive
 * from nodeFilePath_, so it must be set before any of them is made.
 */
#include "mvs/lodmesh/s3m/S3MLodMeshWriter.h"

#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeVectors.h"
#include "mvs/MeshPart.h"
#include "mvs/lodmesh/JsonDocument.h"
#include "mvs/lodmesh/JsonSceneIndex.h"

namespace quiltmere::mvs {
namespace {

constexpr float kLeafRange = 1e30F;

Path toModelFile(Path nodeFile) { return nodeFile.replace_extension(".s3mb"); }

void addBox(Tree& tree, std::string_view key, const BoundingBox3D& box) {
  Tree& node = addChild(tree, key);
  addTreeValue(node, "max", box.max);
  addTreeValue(node, "min", box.min);
}

// Positions shrink to float, which keeps fine detail only near zero; they are relative to the
// settings' origin by then. Name, material and normals are left for BuildGeometries to fill in.
S3MBWriter::Skeleton toSkeleton(const MeshPart& part) {
  S3MBWriter::Skeleton geometry;
  for (const Eigen::Vector3d& point : part.positions) {
    geometry.positions.push_back(point.cast<float>());
  }
  for (const Eigen::Vector2f& uv : part.texCoords) geometry.texCoords.push_back(flipV(uv));
  geometry.indices = part.triangles;
  return geometry;
}

// Follows the order of part.meshVertices, which has to match that of part.positions, since a
// Skeleton pairs normals and positions by index.
std::vector<Eigen::Vector3f> normalsOf(const MeshPart& part, const MVSMesh& mesh) {
  std::vector<Eigen::Vector3f> normals;
  for (const VertexIndex vertex : part.meshVertices) {
    normals.push_back(mesh.ComputeVertexNormal(vertex).cast<float>());
  }
  return normals;
}

}  // namespace

// The number is padded to four digits but not cut, so 12345 keeps all five.
std::string S3MLodMeshWriter::NumberedName(std::size_t number, const char* kind) const {
  return formatString("%s_%04zu_%s", nodeFilePath_.stem().c_str(), number, kind);
}

bool S3MLodMeshWriter::BeginNode(const LodNode* node, const Textures& textures) {
  nodeFilePath_.clear();
  // Drops whatever a node that failed or was never ended has left behind.
  s3mbWriter_ = {};
  const auto file = OpenNodeFile(node);
  if (!file) return false;
  nodeFilePath_ = toModelFile(*file);
  for (std::size_t i = 0; i < textures.size(); ++i) {
    if (!s3mbWriter_.AddTexture(textures[i], TextureName(i))) {
      // With the path cleared, WriteNode and EndNode both fail, so no file is saved with some of
      // its textures absent.
      nodeFilePath_.clear();
      return fail("Add Texture Failed,");
    }
    // Material i belongs to texture i, which lets BuildGeometries name it from the part's texture
    // number alone. Its colour stays at the default white.
    s3mbWriter_.AddMaterial({MaterialName(i), TextureName(i)});
  }
  return true;
}

bool S3MLodMeshWriter::WriteNode(const LodNode* node, MVSMesh* mesh, const Textures&) {
  if (nodeFilePath_.empty()) return FailWithoutNodeFile();
  if (!PlaceMesh(node, *mesh, s3mbWriter_.TextureCount(), settings_.origin)) return false;
  // Without a valid box there is nothing to show, neither here nor below.
  if (WrittenBox(node).IsValid()) AddPageLODs(node, BuildGeometries(*mesh));
  // A node without a valid box still counts as written, and EndNode saves its file without pages.
  return true;
}

std::vector<S3MBWriter::Skeleton> S3MLodMeshWriter::BuildGeometries(const MVSMesh& mesh) {
  // Returns before the counter moves, so an empty mesh uses up no numbers.
  if (mesh.IsEmpty()) return {};
  const MVSMesh::UVMap* map = mesh.FindTexturedUVMap();
  const std::size_t textureCount = map ? map->textures.size() : 0;

  std::vector<S3MBWriter::Skeleton> geometries;
  for (const MeshPart& part : buildMeshParts(mesh)) {
    const bool textured = part.texture != kNoTexture;
    // The reference is good only until the next emplace_back, which may move the elements.
    S3MBWriter::Skeleton& geometry = geometries.emplace_back(toSkeleton(part));
    // With the counter at 0 and three textures, textured parts get 0 to 2 and untextured faces 3,
    // and the counter moves on to 4. It is not reset between nodes, so the next node starts there.
    geometry.name = GeometryName(geometryCounter_ + (textured ? part.texture : textureCount));
    geometry.material = textured ? MaterialName(part.texture) : AddUntexturedMaterial(mesh);
    if (normalRequired_) geometry.normals = normalsOf(part, mesh);
  }
  // Each texture uses up a number, as do the untextured faces, even where there are none.
  geometryCounter_ += textureCount + 1;
  return geometries;
}

// Registers the material for faces without a texture and returns its id. Beside textured faces it
// ends in "fi" and takes the configured colour; in a mesh without a textured map it ends in "nt"
// and stays white.
std::string S3MLodMeshWriter::AddUntexturedMaterial(const MVSMesh& mesh) {
  const bool fillsGaps = mesh.FindTexturedUVMap() != nullptr;
  S3MBWriter::Material material;
  material.id = concat(nodeFilePath_.stem(), fillsGaps ? "fi" : "nt");
  if (fillsGaps) material.colour = settings_.untexturedColor;
  s3mbWriter_.AddMaterial(material);
  return material.id;
}

void S3MLodMeshWriter::AddPageLODs(const LodNode* node,
                                   std::vector<S3MBWriter::Skeleton> geometries) {
  if (node->children.empty()) {
    // A leaf has no file to give way to, so its range is set far beyond any size on screen.
    s3mbWriter_.AddPageLOD({kLeafRange, Eigen::Vector3d::Zero(), 0, "", std::move(geometries)});
    return;
  }
  // A page links a single file, so there is one for each; the first holds the geometries.
  const BoundingBox3D box = WrittenBox(node);
  const auto range = static_cast<float>(SwitchDiameter(node, box));
  // With three children, the first page takes the geometries and std::exchange leaves an empty
  // list for the other two. All three share range and sphere, so they switch at the same moment.
  for (const std::wstring& child : ChildFileNames(node)) {
    s3mbWriter_.AddPageLOD({range, box.GetCenter(), boundingRadius(box),
                            toModelFile(toPath(child)).string(), std::exchange(geometries, {})});
  }
}

bool S3MLodMeshWriter::EndNode(const LodNode*, const Textures&) {
  if (nodeFilePath_.empty()) return FailWithoutNodeFile();
  const bool hasFolder = createParentDirectories(nodeFilePath_) ||
                         fail("create dir:", nodeFilePath_.parent_path(), " failed");
  // After a failure the path and content stay in place until the next BeginNode clears them.
  if (!hasFolder || !s3mbWriter_.Save(nodeFilePath_)) return fail("Save S3MB Failed");
  writtenFiles_.push_back(nodeFilePath_);
  nodeFilePath_.clear();
  // Frees the compressed textures now instead of holding them until the next node.
  s3mbWriter_ = {};
  return true;
}

bool S3MLodMeshWriter::EndTree(const LodTree* tree) {
  // The tile info is written before the scene entry, so a tile whose description could not be
  // written is not entered.
  if (!CanEnterTile(tree) || !WriteTileInfo(tree->Root())) return false;
  Tree entry;
  addBox(entry, "boundingbox", WrittenOrFallbackBox(tree->Root(), settings_.origin));
  addTreeValue(entry, "url",
               NormalizeUrl(concat(settings_.tileName, '/', settings_.tileName, ".s3mb")));
  return enterTile(JsonSceneIndex::Kind::S3M, ScenePath("3dtiles.scp"), lockType_,
                   settings_.tileName, entry);
}

bool S3MLodMeshWriter::WriteTileInfo(const LodNode* root) {
  std::int32_t minLevel = 0, maxLevel = 0;
  root->LevelRange(minLevel, maxLevel);
  Tree document;
  Tree& tree = addChild(document, "lodTreeExport");
  addTreeValue(tree, "name", jsonString(toUTF8(settings_.tileName)));
  // Levels 14 to 18 count as 5, both ends included.
  addTreeValue(tree, "status.lodCount", maxLevel - minLevel + 1);
  addTreeValue(tree, "status.tilesCount", root->CountDescendants() + 1);
  DescribeNode(addChild(tree, "tileInfo"), root, minLevel);

  // This path has the extension "json", so the document lies beside the root's S3MB file under the
  // same stem.
  const auto file = NodeFilePath(root);
  if (!file || !writeJsonFile(*file, document, JsonLayout::Compact, "open file failed: ")) {
    return false;
  }
  writtenFiles_.push_back(*file);
  return true;
}

// Describes the node and, by recursion, its whole subtree. minLevel is passed down unchanged, so
// "lodNum" counts from the lowest level of the tree: level 16 in a tree that starts at 14 gives 2.
void S3MLodMeshWriter::DescribeNode(Tree& info, const LodNode* node, std::int32_t minLevel) const {
  const BoundingBox3D box = WrittenOrFallbackBox(node, settings_.origin);
  addBox(info, "boundingBox", box);
  for (const auto& child : node->children) {
    DescribeNode(addChild(addChild(info, "children."), "tileInfo"), child.get(), minLevel);
  }
  addTreeValue(info, "lodNum", node->level - minLevel);
  // The extension is swapped with the same function as in BeginNode, so the link meets the file
  // saved for that node.
  addTreeValue(info, "modelPath", toModelFile(toPath(LinkedFileName(node))));
  addTreeValue(info, "rangeMode", "pixelSizeOnScreen");
  addTreeValue(info, "rangeValue", SwitchDiameter(node, box));
}

}  // namespace quiltmere::mvs
