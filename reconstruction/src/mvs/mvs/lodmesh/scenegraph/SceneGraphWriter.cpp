/*
 * Saves each node of a level-of-detail tree as one scene graph file. BeginNode writes the textures
 * and starts a graph, WriteNode adds a mesh to it, and EndNode optimizes and saves it through the
 * plugin of the derived format. The graph exists only between a successful BeginNode and a
 * successful EndNode, and the other two calls fail without it. Depending on the storage, the
 * texture files stay beside the node file or are deleted once it is saved.
 */
#include "mvs/lodmesh/scenegraph/SceneGraphWriter.h"

#include <osgUtil/Optimizer>

#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/TextureFiles.h"
#include "mvs/lodmesh/scenegraph/NodeGraph.h"
#include "mvs/lodmesh/scenegraph/SceneContent.h"
#include "mvs/lodmesh/scenegraph/SceneFile.h"

namespace quiltmere::mvs {
namespace {

using osgUtil::Optimizer;

constexpr unsigned kOptimizations =
    Optimizer::FLATTEN_STATIC_TRANSFORMS | Optimizer::REMOVE_REDUNDANT_NODES |
    Optimizer::REMOVE_LOADED_PROXY_NODES | Optimizer::COMBINE_ADJACENT_LODS |
    Optimizer::SHARE_DUPLICATE_STATE | Optimizer::MERGE_GEOMETRY | Optimizer::CHECK_GEOMETRY |
    Optimizer::MAKE_FAST_GEOMETRY | Optimizer::OPTIMIZE_TEXTURE_SETTINGS |
    Optimizer::STATIC_OBJECT_DETECTION;

// Looks only at images that drawn geometry uses. It goes on after a missing one, so that each of
// them is reported.
bool allImagesExist(const osg::Node& root, const Path& folder) {
  bool all = true;
  for (const SceneMaterial& material : describeScene(root).materials) {
    if (material.imageFile.empty() || pathExists(folder / material.imageFile)) continue;
    all = fail("file not exists:", folder / material.imageFile);
  }
  return all;
}

}  // namespace

SceneGraphWriter::SceneGraphWriter(const LodMeshWriterSettings& settings, GraphStyle style,
                                   TextureStorage storage)
    : LodMeshWriter(settings), style_(style), textureStorage_(storage) {}

SceneGraphWriter::~SceneGraphWriter() = default;

bool SceneGraphWriter::Init() {
  if (!LodMeshWriter::Init()) return false;
  const auto compression = settings_.Option<std::string>("Compression", "lossy");
  optimizations_ = kOptimizations;
  if (compression == "none") optimizations_ |= Optimizer::VERTEX_POSTTRANSFORM;
  // Any other value makes the initialization fail instead of falling back to the default.
  return compression == "none" || compression == "lossless" || compression == "lossy";
}

bool SceneGraphWriter::BeginNode(const LodNode* node, const Textures& textures) {
  // Drops a graph left by a failed node first. If opening the file or writing the textures then
  // fails, later calls find no graph and cannot add to the wrong file.
  graph_.reset();
  const auto file = OpenNodeFile(node);
  if (!file) return false;
  std::vector<Path> temporary;
  // Embedded textures are soon deleted, so their names go to a throwaway list and not among the
  // written files.
  auto& saved = textureStorage_ == TextureStorage::Beside ? writtenFiles_ : temporary;
  if (!textures.empty() && !writeTextureFiles(*file, textures, textureQuality_, saved)) {
    return false;
  }
  // Only a node without a parent gets mipmaps.
  const bool mipmap = node->parent == nullptr;
  graph_ = std::make_unique<NodeGraph>(
      NodeGraph::Setup{style_, *file, toUTF8(tileName_), textures.size(), mipmap, normalRequired_},
      settings_);
  return true;
}

bool SceneGraphWriter::WriteNode(const LodNode* node, MVSMesh* mesh, const Textures&) {
  if (!graph_) return FailWithoutNodeFile();
  // Needs the texture count of the graph, and must run before the mesh is converted, because the
  // graph copies the coordinates.
  if (!PlaceMesh(node, *mesh, graph_->TextureCount(), settings_.origin)) return false;
  if (node->children.empty()) {
    graph_->AddLeaf(*mesh);
  } else {
    // The same box serves for the switch diameter and for the sphere of the paged LOD, so that
    // both speak of the same extent.
    const BoundingBox3D box = WrittenBox(node);
    graph_->AddPagedLod(*mesh, box, SwitchDiameter(node, box), ChildFileNames(node));
  }
  return true;
}

bool SceneGraphWriter::EndNode(const LodNode*, const Textures&) {
  if (!graph_) return FailWithoutNodeFile();
  if (!SaveNodeFile()) return fail("Save ", toUpperAscii(toUTF8(Extension())), " Failed");
  writtenFiles_.push_back(graph_->File());
  // Only after a successful save, since the plugin reads the pictures from these files, and before
  // the reset, since their names are derived from the graph.
  if (textureStorage_ == TextureStorage::Embedded) RemoveTextureFiles();
  graph_.reset();
  return true;
}

bool SceneGraphWriter::SaveNodeFile() const {
  const Path& file = graph_->File();
  const Path folder = file.parent_path();
  if (!createParentDirectories(file)) return fail("create dir:", folder, " failed");

  const osg::ref_ptr<osg::Node> root = graph_->Root();
  // The plain style is saved even with pictures missing, while the placed style gives up.
  if (!allImagesExist(*root, folder)) {
    if (style_ == GraphStyle::Placed) return fail("missing images");
    logWarning("missing images");
  }
  const osgDB::ReaderWriter* plugin = Plugin();
  if (!plugin) return fail(Extension(), " reader can not find");
  // Changes the graph in place, so it comes last, when no more meshes are added.
  Optimizer().optimize(root, optimizations_);
  return writeSceneFile(*root, file, *plugin, PluginOptions());
}

void SceneGraphWriter::RemoveTextureFiles() const {
  for (std::size_t i = 0; i < graph_->TextureCount(); ++i) {
    // Must give the same names as the graph's constructor, which also numbers the textures from 0.
    const Path file = TextureFileName(graph_->File(), i);
    if (style_ == GraphStyle::Plain && !pathExists(file)) logWarning("file missing:", file);
    removeFile(file);
  }
}

}  // namespace quiltmere::mvs
