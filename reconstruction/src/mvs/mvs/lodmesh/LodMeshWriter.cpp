/*
 * Holds what the writers of the various mesh formats share: spatial references, file names, and
 * the placing of meshes in output coordinates. `Init` must come first, since it creates the
 * transformations that the other methods use. `OpenNodeFile` records each node's file name and
 * `PlaceMesh` its bounding box; links, parent boxes and switch distances are later derived from
 * these records. Children must therefore be placed before their parent.
 */
#include "mvs/lodmesh/LodMeshWriter.h"

#include <algorithm>
#include <cwchar>

#include "core/geodesy/Longitudes.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "foundation/text/Log.h"

namespace quiltmere::mvs {
namespace {

using core::SRSTransformation;

/// True also for an empty definition, which leaves `system` null.
bool findSystem(const std::string& definition, const char* role,
                const core::SpatialReference*& system) {
  if (definition.empty()) return true;
  system = core::SpatialReferenceManager::Instance()->GetOrCreate(definition, L"");
  return system || fail("create ", role, " spatial reference failed");
}

// The separator goes only between parts: "0003" is added to "Tile" as "Tile_0003" but to an empty
// name as "0003".
void appendNamePart(std::wstring& name, const std::string& part) {
  if (!name.empty()) name += L'_';
  name += utf8ToWide(part);
}

}  // namespace

bool LodMeshWriter::PublishScene(const Path&, const std::vector<TileLayoutInfo>&,
                                 const std::string&, const std::string&, const std::string&) {
  return true;
}

bool LodMeshWriter::WriteScene(const std::vector<TileLayoutInfo>&, const std::string&,
                               const std::string&, const std::string&, TileOutputs&) {
  return true;
}

bool LodMeshWriter::Init() {
  normalRequired_ = settings_.Option("NormalRequired", false);
  tileIndex_ = settings_.Option<std::int32_t>("TileIndex", 0);
  // The member's present value serves as the default.
  textureQuality_ = settings_.Option("TextureQuality", textureQuality_);
  return InitReferenceSystems();
}

bool LodMeshWriter::InitReferenceSystems() {
  const auto& enu = settings_.meshENUOrigin;
  const std::string meshDefinition = enu ? core::makeENUDefinition(enu->first, enu->second) : "";
  if (!findSystem(settings_.treeSRS, "lod tree", treeSRS_) ||
      !findSystem(meshDefinition, "mesh", meshSRS_) ||
      !findSystem(settings_.outputSRS, "output", outputSRS_)) {
    return false;
  }
  treeToMesh_ = SRSTransformation::Create(treeSRS_, meshSRS_);
  treeToOutput_ = SRSTransformation::Create(treeSRS_, outputSRS_);
  meshToOutput_ = SRSTransformation::Create(meshSRS_, outputSRS_);
  outputToMesh_ = SRSTransformation::Create(outputSRS_, meshSRS_);
  // Only two known systems without a conversion between them are an error. If either is undefined,
  // the null transformation makes `TransformVertices` leave the coordinates unconverted.
  if (meshSRS_ && outputSRS_ && !meshToOutput_) return fail("Set SRSAndOrigin failed");
  return true;
}

// For the tile "Tile", a node of level 3 with id "31" is named "Tile_0003_1F" plus the extension.
// An id that does not start with a positive number is left out, so such nodes of one level share a
// name. In a `Free` tree all nodes but the root are named after the tile alone.
std::wstring LodMeshWriter::NodeFileName(const LodNode* node) const {
  if (!node->parent) return RootFileName();
  std::wstring name = tileName_;
  if (settings_.treeType != LodTreeType::Free) {
    appendNamePart(name, formatString("%04d", node->level));
    const long long id = std::wcstoll(node->id.c_str(), nullptr, 10);
    if (id > 0) appendNamePart(name, formatString("%llX", id));
  }
  return name + L'.' + Extension();
}

std::wstring LodMeshWriter::RootFileName() const {
  return (tileName_.empty() ? L"root" : tileName_) + L'.' + Extension();
}

std::optional<Path> LodMeshWriter::NodeFilePath(const LodNode* node) const {
  const std::wstring name = NodeFileName(node);
  // The name contains the tile name from outside, so it must be a single path component before it
  // is joined to the folder.
  if (isPathComponent(name)) return outputFolder_ / toPath(name);
  logError("invalid node file name: ", name);
  return std::nullopt;
}

std::optional<Path> LodMeshWriter::OpenNodeFile(const LodNode* node) {
  // The name is recorded so that `LinkedFileName` gives the one used here, even if `NodeFileName`
  // would give another by then.
  openedFiles_[node] = NodeFileName(node);
  return NodeFilePath(node);
}

bool LodMeshWriter::FailWithoutNodeFile() { return fail("no node file is open"); }

std::wstring LodMeshWriter::LinkedFileName(const LodNode* node) const {
  const auto opened = openedFiles_.find(node);
  return opened == openedFiles_.end() ? NodeFileName(node) : opened->second;
}

// The first child is named whether or not its file was opened; later ones only if it was. If only
// C of the children A, B and C was opened, the result is A and C. Children that share a file give
// its name once.
std::vector<std::wstring> LodMeshWriter::ChildFileNames(const LodNode* node) const {
  std::vector<std::wstring> names;
  for (const auto& child : node->children) {
    if (!names.empty() && openedFiles_.count(child.get()) == 0) continue;
    const std::wstring name = LinkedFileName(child.get());
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

Path LodMeshWriter::ScenePath(const Path& defaultName) const {
  // The default lies beside the output folder, not in it: for "out/Tile" it is in "out".
  return settings_.Option("scene_json", outputFolder_.parent_path() / defaultName);
}

bool LodMeshWriter::CheckTileName() const {
  return isPathComponent(settings_.tileName) || fail("invalid tile name: ", settings_.tileName);
}

bool LodMeshWriter::CanEnterTile(const LodTree* tree) const {
  return tree->Root() ? CheckTileName() : fail("the tree has no root");
}

// Surplus images are accepted, but each texture needs one. A mesh without a textured UV map passes
// with no images.
bool LodMeshWriter::CheckTextures(const MVSMesh& mesh, std::size_t imageCount) {
  const MVSMesh::UVMap* map = mesh.FindTexturedUVMap();
  return !map || map->textures.size() <= imageCount ||
         fail("the mesh has ", map->textures.size(), " textures but ", imageCount, " images");
}

// Converts and checks all points before it sets the first, so a failure leaves the mesh unchanged.
bool LodMeshWriter::TransformVertices(MVSMesh& mesh, const SRSTransformation* transformation,
                                      const Eigen::Vector3d& offset) const {
  const std::vector<VertexIndex> vertices = mesh.Surface().Live(Element::Vertex);
  std::vector<Eigen::Vector3d> points;
  points.reserve(vertices.size());
  for (const VertexIndex vertex : vertices) points.push_back(mesh.Surface().Point(vertex));

  const bool converted = !transformation || transformation->TransformPoints(points);
  const auto isFinite = [&](const Eigen::Vector3d& point) { return (point + offset).allFinite(); };
  if (!converted || !std::all_of(points.begin(), points.end(), isFinite)) {
    return fail("a vertex cannot be converted to the output spatial reference");
  }
  const bool inDegrees = IsOutputGeographic();
  for (std::size_t i = 0; i < points.size(); ++i) {
    Eigen::Vector3d moved = points[i] + offset;
    // Wrapped after the offset, because the difference can leave the range at the antimeridian:
    // longitude -179.9 with an origin of 179.9 gives -359.8, which wraps to 0.2.
    if (inDegrees) moved.x() = core::wrapLongitude(moved.x());
    mesh.SetPoint(vertices[i], moved);
  }
  return true;
}

// Covers the node's mesh and the recorded boxes of its children, which cover their own children in
// turn. A child placed later would be missing from it.
BoundingBox3D LodMeshWriter::ComputeNodeBoundingBox(const LodNode* node, const MVSMesh& mesh) {
  BoundingBox3D box = mesh.BoundingBox();
  for (const auto& child : node->children) box.Extend(WrittenBox(child.get()));
  return nodeBoxes_[node] = box;
}

bool LodMeshWriter::PlaceMesh(const LodNode* node, MVSMesh& mesh, std::size_t imageCount,
                              const Eigen::Vector3d& origin) {
  // Textures are checked first, so that a mesh refused for them has not been moved. The box is
  // computed after the move and is thus relative to `origin`.
  if (!CheckTextures(mesh, imageCount) || !TransformVertices(mesh, meshToOutput_.get(), -origin)) {
    return false;
  }
  ComputeNodeBoundingBox(node, mesh);
  return true;
}

BoundingBox3D LodMeshWriter::WrittenBox(const LodNode* node) const {
  const auto found = nodeBoxes_.find(node);
  return found == nodeBoxes_.end() ? BoundingBox3D() : found->second;
}

// A node without a valid written box gets a box of no size: the centre of its tree box in output
// coordinates, relative to `origin`, or zero if that box is not valid either.
BoundingBox3D LodMeshWriter::WrittenOrFallbackBox(const LodNode* node,
                                                  const Eigen::Vector3d& origin) const {
  if (BoundingBox3D written = WrittenBox(node); written.IsValid()) return written;
  const BoundingBox3D inOutput = core::transformBox(node->box, treeToOutput_.get());
  Eigen::Vector3d centre = Eigen::Vector3d::Zero();
  if (inOutput.IsValid()) centre = inOutput.GetCenter() - origin;
  if (IsOutputGeographic()) centre.x() = core::wrapLongitude(centre.x());
  return {centre, centre};
}

double LodMeshWriter::SwitchDiameter(const LodNode* node, const BoundingBox3D& box) const {
  const double diagonal = 2 * boundingRadius(box);
  // A box that is a single point, such as the fallback above, would otherwise give a diameter of
  // 0.
  if (diagonal == 0) return 1;
  const double meshUnitsPerOutputUnit =
      outputToMesh_ ? outputToMesh_->GetZScale(box.GetCenter() + settings_.origin).value_or(1) : 1;
  // A diagonal of 100 with a unit scale of 1 and a level scale of 4 gives 25.
  return diagonal * meshUnitsPerOutputUnit / lodLevelScale(node->level);
}

}  // namespace quiltmere::mvs
