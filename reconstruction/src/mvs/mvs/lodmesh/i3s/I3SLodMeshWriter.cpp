/*
 * Writes a scene layer from its tiles and, in another role, the nodes of a single tile. The scene
 * methods build an `I3SSceneTree` from the tile list: `WriteScene` hands out the leaves, and
 * `PublishScene` saves the layer document and the inner nodes. The tile methods depend on
 * `links_`, which `BeginTree` sets, `WriteNode` needs and `EndTree` clears. For each node with
 * faces, `WriteNode` places the mesh around the node's centre, saves its resources and saves the
 * index document last.
 */
#include "mvs/lodmesh/i3s/I3SLodMeshWriter.h"

#include <algorithm>

#include "core/geodesy/Longitudes.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/i3s/I3SNodeResources.h"
#include "mvs/lodmesh/i3s/I3SSceneLayer.h"
#include "mvs/lodmesh/i3s/I3SSceneTree.h"

namespace quiltmere::mvs {
namespace {

using core::SpatialReference;
using core::SRSTransformation;

// The distance between the first feature ids of neighbouring tiles. The fifth node with faces in
// tile 3 gets 3 * 10000 + 4 = 30004, so ids stay distinct across tiles while a tile has at most
// 10000 such nodes.
constexpr std::int64_t kFeatureIdsPerTile = 10000;

struct Scene {
  I3SNodeLinks links;
  /// In the output system.
  BoundingBox3D extent;
};

bool checkDefinitions(const std::string& reconSRS, const std::string& outputSRS) {
  return (!reconSRS.empty() && !outputSRS.empty()) || fail(" srs is empty()");
}

// Joins the tiles' boxes, which are given in the reconstruction's system, into one extent in the
// output system. The result is empty, after a log line, if a transformation cannot be made or the
// extent is not valid.
std::optional<Scene> locateScene(const std::vector<TileLayoutInfo>& tiles,
                                 const std::string& reconSRS, const std::string& meshSRS,
                                 const std::string& outputSRS) {
  const RefPtr<SpatialReference> recon = SpatialReference::Create(L"", reconSRS);
  const RefPtr<SpatialReference> output = SpatialReference::Create(L"", outputSRS);
  const RefPtr<SpatialReference> mesh = SpatialReference::Create(L"", meshSRS);
  const RefPtr<SRSTransformation> toOutput = SRSTransformation::Create(recon.get(), output.get());
  const RefPtr<SRSTransformation> toMesh = SRSTransformation::Create(recon.get(), mesh.get());
  if (!toOutput || !toMesh) {
    logError(" create SRSTransformation failed");
    return std::nullopt;
  }
  Scene scene{I3SNodeLinks::InUnitsOfPositions(toOutput.get(), toMesh.get(), *output), {}};
  for (const TileLayoutInfo& tile : tiles) {
    core::extendBox(scene.extent, core::transformBox(tile.BoundingBox, toOutput.get()),
                    output->IsGeographic());
  }
  if (scene.extent.IsValid()) return scene;
  logError("bbox is invalid");
  return std::nullopt;
}

/// Leaves are left to their tiles.
bool saveInnerNodes(const LodNode* node, const I3SNodeLinks& links, I3SLayerFolder& folder) {
  // A leaf counts as success, so a tree whose root is a leaf saves nothing here. A parent is saved
  // before its children, and the first failure ends the walk.
  if (node->children.empty()) return true;
  return folder.Save(links.Describe(node)) &&
         std::all_of(node->children.begin(), node->children.end(),
                     [&](const auto& child) { return saveInnerNodes(child.get(), links, folder); });
}

void computeNormals(MVSMesh& mesh) {
  mesh.ComputeVertexNormals(mesh.AddVertexNormalProperty(), Smoothing::OnePass);
}

}  // namespace

bool I3SLodMeshWriter::WriteScene(const std::vector<TileLayoutInfo>& tiles,
                                  const std::string& reconSRS, const std::string& meshSRS,
                                  const std::string& outputSRS, TileOutputs& tileOutputs) {
  // The located scene is dropped: it is computed only to refuse here what would also fail in
  // `PublishScene`, before `tileOutputs` is touched. The codes are parsed first because
  // `locateScene` logs its failures, and an unsuitable output system must be refused quietly.
  if (!checkDefinitions(reconSRS, outputSRS) || !I3SSystemCodes::Parse(outputSRS) ||
      !locateScene(tiles, reconSRS, meshSRS, outputSRS)) {
    return false;
  }
  const I3SSceneTree tree(tiles);
  for (std::size_t i = 0; i < tiles.size(); ++i)
    tileOutputs[tiles[i].Name] = tree.MakeTileOutput(i);
  return true;
}

bool I3SLodMeshWriter::PublishScene(const Path& publishPath,
                                    const std::vector<TileLayoutInfo>& tiles,
                                    const std::string& reconSRS, const std::string& meshSRS,
                                    const std::string& outputSRS) {
  if (publishPath.empty() || !createDirectories(publishPath) ||
      !checkDefinitions(reconSRS, outputSRS)) {
    return false;
  }
  const auto codes = I3SSystemCodes::Parse(outputSRS);
  if (!codes) return fail("Write Scene, invalid SRS:", outputSRS);
  const auto scene = locateScene(tiles, reconSRS, meshSRS, outputSRS);
  if (!scene) return false;

  I3SLayerFolder folder = LayerFolder(publishPath);
  if (!folder.SaveJson("3dSceneLayer.json", describeSceneLayer(scene->extent, *codes),
                       JsonLayout::Pretty)) {
    return fail("Create I3S Scene Layer Failed");
  }
  // The temporary tree lives until the end of the whole expression, so its nodes outlast the
  // recursion. It is built again from `tiles`, so both halves need the same list for their node
  // ids to agree.
  return saveInnerNodes(I3SSceneTree(tiles).Root(), scene->links, folder) ||
         fail("Save Resource Failed");
}

bool I3SLodMeshWriter::BeginTree(const LodTree* tree) {
  // Cleared before the checks, so that after a refused tree `WriteNode` fails instead of using the
  // links of the tree before.
  links_.reset();
  if (!outputSRS_ || !I3SSystemCodes::Parse(outputSRS_->GetWKT()) || !treeToOutput_) return false;
  std::int32_t minLevel = 0, maxLevel = 0;
  tree->LevelRange(minLevel, maxLevel);
  featureCounter_ = 0;
  links_.emplace(
      I3SNodeLinks::InUnitsOfPositions(treeToOutput_.get(), treeToMesh_.get(), *outputSRS_),
      settings_.Option<std::string>("TilePath", ""), ParentBoxOption(), minLevel);
  return true;
}

bool I3SLodMeshWriter::EndTree(const LodTree*) {
  links_.reset();
  return true;
}

// A node without faces gets only its index document. With faces, the resources come first, so a
// node whose resources fail has no index document.
bool I3SLodMeshWriter::WriteNode(const LodNode* node, MVSMesh* mesh, const Textures& textures) {
  if (!links_) return fail("no tree was begun");
  if (!meshToOutput_ || !treeToMesh_) return fail("I3S needs the spatial reference of the meshes");
  I3SNodeIndexDocument document = links_->DescribeInLayer(node);
  // The id becomes a folder name below "nodes", so it must not lead to another folder. An empty id
  // is let through, and its document then lies in "nodes" itself.
  if (!document.id.empty() && !isPathComponent(document.id)) {
    return fail("invalid node id: ", document.id);
  }
  const bool hasFaces = mesh->Surface().LiveCount(Element::Face) > 0;
  if (hasFaces && !WriteResources(*mesh, textures, document)) return false;
  return LayerFolder(outputFolder_).Save(document) || fail(" Save Resource 2 Failed");
}

bool I3SLodMeshWriter::WriteResources(MVSMesh& mesh, const Textures& textures,
                                      I3SNodeIndexDocument& document) {
  // The first three numbers of the bounding sphere are its centre. Vertices are stored relative to
  // it because they end up as 32-bit floats, which near 500000 are about 0.03 apart.
  const Eigen::Vector3d origin = document.mbs.head<3>();
  I3SNodeResources resources(document.id, tileIndex_ * kFeatureIdsPerTile + featureCounter_++);
  // The order matters: the conversion needs the vertices in place and the normal property present.
  const bool converted = CheckTextures(mesh, textures.size()) && PlaceWithNormals(mesh, origin) &&
                         resources.ConvertMeshToI3S(mesh, origin, textures, textureQuality_);
  // Done after a failure too, so the caller's mesh does not keep the property. Nothing here moves
  // the vertices back.
  mesh.RemoveProperty(Element::Vertex, MVSMesh::NormalPropertyName());
  if (!converted) return fail(" Mesh to I3S Failed");

  I3SLayerFolder folder = LayerFolder(outputFolder_);
  return resources.SaveNodeResources(folder, document) || fail(" Save Resource 1 Failed");
}

bool I3SLodMeshWriter::PlaceWithNormals(MVSMesh& mesh, const Eigen::Vector3d& origin) const {
  // Degrees mixed with metres give no directions; the meshes' own frame does.
  const bool inDegrees = outputSRS_->IsGeographic();
  // This must come before `TransformVertices`, while the vertices are still in the meshes' own
  // system.
  if (inDegrees) computeNormals(mesh);
  if (!TransformVertices(mesh, meshToOutput_.get(), -origin)) return false;
  // In a projected system the normals are taken from the moved vertices, so they follow the
  // output's axes.
  if (!inDegrees) computeNormals(mesh);
  return true;
}

I3SLayerFolder I3SLodMeshWriter::LayerFolder(const Path& folder) {
  return {folder, settings_.outputPath.parent_path(), filePairs_};
}

// Without the option the box stays as constructed. Otherwise axis 1, for example, reads
// "BBox.miny" and "BBox.maxy", and a missing number counts as 0.
BoundingBox3D I3SLodMeshWriter::ParentBoxOption() const {
  BoundingBox3D box;
  if (!findChild(settings_.options, "BBox")) return box;
  for (int axis = 0; axis < 3; ++axis) {
    box.min[axis] = settings_.Option(concat("BBox.min", "xyz"[axis]), 0.0);
    box.max[axis] = settings_.Option(concat("BBox.max", "xyz"[axis]), 0.0);
  }
  return box;
}

}  // namespace quiltmere::mvs
