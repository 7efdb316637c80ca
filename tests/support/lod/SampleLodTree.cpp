/*
 * Builds a small quadtree of textured grid meshes with known geometry and feeds it to a
 * level-of-detail writer. The constructor grows the tree depth first and appends a node after its
 * children, and WriteNodes hands the nodes over in that same order. ToOutput asks PROJ directly
 * where a point belongs, which gives both the origin in the settings and a reference for checking
 * the written positions.
 */
#include "tests/support/lod/SampleLodTree.h"

#include <memory>

#include <proj.h>

namespace quiltmere::test {
namespace {

constexpr int kRootLevel = 16;
constexpr int kCellsPerNode = 4;
constexpr double kRisePerLevel = 0.25;

mvs::BoundingBox3D sampleBox() { return {{1500, -1200, 400}, {1540, -1160, 404}}; }

using Projection = std::unique_ptr<PJ, decltype(&proj_destroy)>;

Projection fromEcefTo(const std::string& system) {
  const Projection official(proj_create_crs_to_crs(nullptr, "EPSG:4978", system.c_str(), nullptr),
                            proj_destroy);
  if (!official) throw std::runtime_error("PROJ does not know " + system);
  // A system's own definition may put latitude or northing first. The normalised copy puts
  // longitude or easting first, as callers of ToOutput expect.
  return {proj_normalize_for_visualization(nullptr, official.get()), proj_destroy};
}

}  // namespace

mvs::MVSMesh makeGridMesh(const mvs::BoundingBox3D& box, int cells, int textureCount) {
  mvs::MVSMesh mesh;
  auto* map = textureCount > 0 ? mesh.AddUVMap(mesh.DefaultUVMapName()) : nullptr;
  if (map) map->textures.resize(textureCount);
  for (int row = 0; row <= cells; ++row) {
    for (int column = 0; column <= cells; ++column) {
      const double u = 1.0 * column / cells, v = 1.0 * row / cells;
      // The third factor is u again, so the sheet rises from west to east and is level along y.
      mesh.AddVertex(box.min + (box.max - box.min).cwiseProduct(Eigen::Vector3d(u, v, u)));
      if (map) map->uvs.emplace_back(u, v);
    }
  }
  const auto addFace = [&](int row, int a, int b, int c) {
    const int face = mesh.AddFace(a, b, c);
    // Also keeps the modulo below from dividing by zero when there are no textures.
    if (!map) return;
    map->faceTexture[face] = row % textureCount;
    for (const auto corner : mesh.Surface().Corners(face)) {
      // `uvs` got one entry for each vertex in the same order, so the vertex number serves as the
      // coordinate number.
      map->uvIndex[corner] = mesh.Surface().Target(corner);
    }
  };
  for (int row = 0; row < cells; ++row) {
    for (int column = 0; column < cells; ++column) {
      // With 4 cells, row 1 and column 2 give 7 below and 12 above, hence the faces 7, 8, 13 and
      // 7, 13, 12. Both run counter-clockwise seen from above, which makes them face up.
      const int below = row * (cells + 1) + column, above = below + cells + 1;
      addFace(row, below, below + 1, above + 1);
      addFace(row, below, above + 1, above);
    }
  }
  return mesh;
}

mvs::Textures makeTextures(int count, int side) {
  const RgbPixel colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  mvs::Textures textures;
  for (int i = 0; i < count; ++i) textures.emplace_back(side, side, true, colours[i % 3]);
  return textures;
}

SampleLodTree::SampleLodTree(int levelsBelowRoot) : tree(sampleBox()) {
  tree.SetRoot(mvs::LodNode::Create(&tree));
  tree.Root()->level = kRootLevel;
  tree.Root()->box = sampleBox();
  Grow(tree.Root(), levelsBelowRoot);
  // Has to wait for the whole tree, since Grow sets a node's subtreeBox to its own box only.
  tree.Root()->UpdateSubtreeBox();
}

void SampleLodTree::Grow(mvs::LodNode* node, int levelsBelow) {
  const Eigen::Vector3d size = node->box.max - node->box.min;
  for (int quadrant = 0; levelsBelow > 0 && quadrant < 4; ++quadrant) {
    mvs::LodNode* child = mvs::LodNode::Create(&tree);
    node->AddChild(child);
    child->parent = node;
    child->level = node->level + 1;
    // Digit 0 is south-west, 1 south-east, 2 north-west and 3 north-east, so "30" is the
    // south-western quarter of the north-eastern one.
    child->id = node->id + std::to_wstring(quadrant);
    const bool east = quadrant % 2 == 1;
    const bool north = quadrant >= 2;
    // Halves the box on all three axes and lifts its floor. From the root's heights of 400 to 404,
    // a child gets 400.25 to 402.25 and a grandchild 400.5 to 401.5.
    child->box.min = node->box.min + Eigen::Vector3d(east ? size.x() / 2 : 0,
                                                     north ? size.y() / 2 : 0, kRisePerLevel);
    child->box.max = child->box.min + size / 2;
    Grow(child, levelsBelow - 1);
  }
  node->subtreeBox = node->box;
  // Appended after the recursion, which is why Root() can take the last element.
  nodes.push_back({node, makeGridMesh(node->box, kCellsPerNode, kTextureCount)});
}

// Needs at least one level below the root, as it changes the first four nodes. In the default tree
// these are the leaves "00" to "03".
void SampleLodTree::VaryMeshes() {
  textures = makeTextures(3);
  nodes[0].mesh.RemoveAllUVMaps();
  // The plane lies 1 m north of the node's centre. Grid rows of this leaf are 2.5 m apart with one
  // on the centre, so the cut goes through triangles and not along their edges.
  nodes[1].mesh.CropByPlane(0, 1, 0, -nodes[1].node->box.GetCenter().y() - 1);
  auto& map = *nodes[2].mesh.FindUVMap(mvs::MVSMesh::DefaultUVMapName());
  // The faces still use textures 0 and 1 only, so the third belongs to the map without being used
  // by it.
  map.textures.resize(3);
  map.faceTexture[5] = mvs::kNoTexture;
  map.uvIndex[nodes[2].mesh.Surface().Corners(0)[1]] = mvs::kNoUV;
  // The faces keep their texture numbers, which now point past the end of an empty list.
  nodes[3].mesh.FindUVMap(mvs::MVSMesh::DefaultUVMapName())->textures.clear();
}

mvs::LodMeshWriterSettings SampleLodTree::Settings(mvs::LodFormat format,
                                                   const std::string& outputSRS) {
  mvs::LodMeshWriterSettings settings;
  settings.formatCode = format;
  settings.treeType = mvs::LodTreeType::Square;
  settings.treeSRS = concat("ENU:", kLatitude, ",", kLongitude);
  settings.meshENUOrigin = {kLatitude, kLongitude};
  settings.outputSRS = outputSRS;
  // Rounded down to whole output units. In degrees that is coarse: longitude 8.52 and latitude
  // 47.39 become 8 and 47.
  settings.origin = ToOutput(sampleBox().min, outputSRS).array().floor();
  settings.tileName = L"Tile";
  return settings;
}

// Goes through earth-centred coordinates. PROJ's topocentric projection leads from those to the
// local frame, so it runs in inverse here. Both transformations are built anew on each call, which
// is slow for large numbers of points.
Eigen::Vector3d SampleLodTree::ToOutput(const Eigen::Vector3d& enu, const std::string& outputSRS) {
  const std::string frame =
      concat("+proj=topocentric +ellps=WGS84 +h_0=0 +lat_0=", kLatitude, " +lon_0=", kLongitude);
  const Projection enuFromEcef(proj_create(nullptr, frame.c_str()), proj_destroy);
  const PJ_COORD ecef =
      proj_trans(enuFromEcef.get(), PJ_INV, proj_coord(enu.x(), enu.y(), enu.z(), 0));
  const PJ_COORD output = proj_trans(fromEcefTo(outputSRS).get(), PJ_FWD, ecef);
  return {output.xyz.x, output.xyz.y, output.xyz.z};
}

bool SampleLodTree::Write(mvs::LodMeshWriter& writer, const Path& folder,
                          const std::wstring& tileName) const {
  return WriteNodes(writer, folder, tileName) && writer.EndTree(&tree);
}

bool SampleLodTree::WriteNodes(mvs::LodMeshWriter& writer, const Path& folder,
                               const std::wstring& tileName) const {
  writer.SetOutputFolder(folder);
  writer.SetTileName(tileName);
  if (!writer.BeginTree(&tree)) return false;
  // The writer gets a mesh it may change, so it works on a copy and the sample stays fit for
  // comparison. The node pointer in the copy still refers to the tree's own node.
  for (Node copy : nodes) {
    if (!writer.BeginNode(copy.node, textures) ||
        !writer.WriteNode(copy.node, &copy.mesh, textures) ||
        !writer.EndNode(copy.node, textures)) {
      return false;
    }
  }
  return true;
}

}  // namespace quiltmere::test
