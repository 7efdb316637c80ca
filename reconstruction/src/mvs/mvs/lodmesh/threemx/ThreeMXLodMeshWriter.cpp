#include "mvs/lodmesh/threemx/ThreeMXLodMeshWriter.h"

#include "foundation/Parallel.h"
#include "foundation/image/JpegEncoder.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/SharedIndex.h"
#include "mvs/lodmesh/threemx/CtmGeometry.h"

namespace quiltmere::mvs {
namespace {

constexpr double kLeafDiameter = 1e30;

}  // namespace

bool ThreeMXLodMeshWriter::Init() {
  if (!LodMeshWriter::Init()) return false;
  if (!readTreeValue(settings_.options, "scene_json", sceneFilePath_)) {
    sceneFilePath_ = DataFolder() / "Production.3mxb";
    // A writer for scene operations has no paths, and must not litter the working folder.
    if (settings_.outputPath.empty()) return true;
  }
  return createParentDirectories(sceneFilePath_) ||
         fail("create dir Failed:", sceneFilePath_.parent_path());
}

bool ThreeMXLodMeshWriter::BeginNode(const LodNode* node, const Textures& textures) {
  nodeFilePath_.clear();
  nodeFile_ = {};
  const auto file = OpenNodeFile(node);
  if (!file || (!settings_.tileName.empty() && !CheckTileName())) return false;
  for (const RgbImage& image : textures) {
    auto jpeg = EncodeJpeg(image, textureQuality_);
    if (!jpeg) return fail("Write Image: ", *file, " Failed");
    nodeFile_.textures.push_back(std::move(*jpeg));
  }
  nodeFilePath_ = *file;
  return true;
}

bool ThreeMXLodMeshWriter::WriteNode(const LodNode* node, MVSMesh* mesh, const Textures&) {
  if (nodeFilePath_.empty()) return FailWithoutNodeFile();
  if (!PlaceMesh(node, *mesh, nodeFile_.textures.size(), settings_.origin)) return false;

  // Without a valid box there is nothing to show, neither here nor below.
  ThreeMXNode entry{WrittenBox(node), kLeafDiameter, {}, {}};
  if (!entry.box.IsValid()) return true;
  if (!AddGeometries(*mesh, entry)) return false;
  if (!node->children.empty()) entry.maxScreenDiameter = SwitchDiameter(node, entry.box);
  for (const std::wstring& file : ChildFileNames(node)) entry.children.push_back(toUTF8(file));
  nodeFile_.nodes.push_back(std::move(entry));
  return true;
}

bool ThreeMXLodMeshWriter::AddGeometries(const MVSMesh& mesh, ThreeMXNode& entry) {
  const std::vector<MeshPart> parts = splitParts(buildMeshParts(mesh), NeedsSplit);
  std::vector<std::optional<std::string>> streams(parts.size());
  parallelFor(parts.size(), [&](std::size_t i) { streams[i] = EncodeCtm(parts[i]); });
  if (std::count(streams.begin(), streams.end(), std::nullopt) > 0) return false;

  for (std::size_t i = 0; i < parts.size(); ++i) {
    entry.geometries.push_back(nodeFile_.geometries.size());
    ThreeMXGeometryResource& geometry = nodeFile_.geometries.emplace_back();
    if (parts[i].texture != kNoTexture) geometry.texture = parts[i].texture;
    geometry.box = parts[i].BoundingBox();
    geometry.data = std::move(*streams[i]);
  }
  return true;
}

bool ThreeMXLodMeshWriter::EndNode(const LodNode*, const Textures&) {
  if (nodeFilePath_.empty()) return FailWithoutNodeFile();
  if (!nodeFile_.Save(nodeFilePath_)) return fail("Save 3MX Failed");
  writtenFiles_.push_back(nodeFilePath_);
  filePairs_.emplace_back(nodeFilePath_,
                          DataFolder() / toPath(settings_.tileName) / nodeFilePath_.filename());
  nodeFilePath_.clear();
  nodeFile_ = {};
  return true;
}

bool ThreeMXLodMeshWriter::EndTree(const LodTree* tree) {
  if (!CanEnterTile(tree)) return false;
  const BoundingBox3D box = WrittenOrFallbackBox(tree->Root(), settings_.origin);

  SharedIndex index(sceneFilePath_, lockType_);
  if (!index.Lock()) return false;
  auto content = index.Read();
  if (content) content = withTileEntry(*content, toUTF8(settings_.tileName), box);
  return content ? index.Commit(*content) : fail("read production failed");
}

}  // namespace quiltmere::mvs
