/*
 * Builds a quadtree of textured height-field meshes over a box and hands it to a mesh writer. The
 * constructor sets up the root, then `Grow` splits boxes recursively and `MakeNode` turns each box
 * into a mesh, taking heights from `HeightAt` and pixel colours from `NearestTo`. Finished nodes
 * gather in `nodes`, children first, and `Write` replays them in that order. All the geometry is
 * made during construction, so a caller asks `IsValid` before it calls `Write`.
 */
#include "examples/engine/Surface.h"

#include <algorithm>

namespace quiltmere::engine {
namespace {

/// Detail of the coarsest level; see `mvs::lodLevelScale`.
constexpr std::int32_t kRootLevel = 14;
// Each node has the same grid whatever its level: 9 by 9 vertices and 128 triangles. Detail
// doubles from level to level only because the box is halved.
constexpr int kCellsPerSide = 8;
constexpr int kTexturePixelsPerSide = 32;
constexpr std::size_t kPointsPerHeight = 6;
constexpr std::array<std::uint8_t, 3> kGrey{128, 128, 128};

// Height is left out, so that "near" means near on the map. The root is not needed, as callers
// only compare or weight the result.
double squaredDistance(const ColouredPoint& point, const Eigen::Vector2d& place) {
  return (point.position.head<2>() - place).squaredNorm();
}

}  // namespace

// `MakeNode` reads the points, the transformation and the flat height, so they are set before the
// body calls `Grow`. The transformation is borrowed, not owned.
Surface::Surface(std::vector<ColouredPoint> points, const mvs::BoundingBox3D& box,
                 int levelsBelowRoot, const core::SRSTransformation* treeToMesh)
    : tree(box),
      points_(std::move(points)),
      treeToMesh_(treeToMesh),
      flatHeight_((box.min.z() + box.max.z()) / 2) {
  tree.SetRoot(mvs::LodNode::Create(&tree));
  tree.Root()->level = kRootLevel;
  tree.Root()->box = box;
  Grow(tree.Root(), levelsBelowRoot);
  tree.Root()->UpdateSubtreeBox();
}

// Children are made before `MakeNode(node)` runs, because that call narrows the node's box in z
// and the children must inherit the full height. Two levels below give 1 + 4 + 16 = 21 nodes; zero
// gives the node alone.
void Surface::Grow(mvs::LodNode* node, int levelsBelow) {
  const Eigen::Vector3d half = (node->box.max - node->box.min) / 2;
  for (int quadrant = 0; levelsBelow > 0 && quadrant < 4; ++quadrant) {
    mvs::LodNode* child = mvs::LodNode::Create(&tree);
    node->AddChild(child);
    child->parent = node;
    child->level = node->level + 1;
    // One digit is added per level: quadrant 3 of the root's quadrant 1 has the root's id followed
    // by "13".
    child->id = node->id + std::to_wstring(quadrant);
    child->box.min = node->box.min;
    // Quadrant 2, for example, is column 0 and row 1: the half with low x and high y.
    const int column = quadrant % 2;
    const int row = quadrant / 2;
    child->box.min.x() += column * half.x();
    child->box.min.y() += row * half.y();
    // Only x and y are split; twice the half height gives the child the whole z range.
    child->box.max = child->box.min + Eigen::Vector3d(half.x(), half.y(), 2 * half.z());
    Grow(child, levelsBelow - 1);
  }
  nodes.push_back(MakeNode(node));
  // Copied after `MakeNode`, which has by now fitted the box to the surface.
  node->subtreeBox = node->box;
}

Surface::Node Surface::MakeNode(mvs::LodNode* node) {
  Node made{node, {}, {}};
  mvs::MVSMesh& mesh = made.mesh;
  mvs::MVSMesh::UVMap* map = mesh.AddUVMap(mvs::MVSMesh::DefaultUVMapName());
  map->textures.push_back({kTexturePixelsPerSide, kTexturePixelsPerSide});

  const Eigen::Vector2d corner = node->box.min.head<2>();
  const Eigen::Vector2d size = (node->box.max - node->box.min).head<2>();
  std::vector<Eigen::Vector3d> vertices;
  for (int row = 0; row <= kCellsPerSide; ++row) {
    for (int column = 0; column <= kCellsPerSide; ++column) {
      const Eigen::Vector2f uv(1.0f * column / kCellsPerSide, 1.0f * row / kCellsPerSide);
      // Heights depend on the place alone, so neighbours of one level meet along their common
      // edge.
      const Eigen::Vector2d place = corner + size.cwiseProduct(uv.cast<double>());
      vertices.emplace_back(place.x(), place.y(), HeightAt(place));
      map->uvs.push_back(uv);
    }
  }
  // The node's box is that of its own surface, for the viewers to judge its size on screen.
  node->box.min.z() = node->box.max.z() = vertices.front().z();
  for (const auto& vertex : vertices) {
    node->box.min.z() = std::min(node->box.min.z(), vertex.z());
    node->box.max.z() = std::max(node->box.max.z(), vertex.z());
  }
  // The vertices are converted in place, after the box was taken from them, so the box stays in
  // the tree's system. A failure leaves this node without faces or pictures and the whole surface
  // invalid.
  if (treeToMesh_ && !treeToMesh_->TransformPoints(vertices)) {
    valid_ = false;
    return made;
  }
  for (const auto& vertex : vertices) mesh.AddVertex(vertex);

  // `uvs` was filled in vertex order, so a vertex's index is also that of its texture coordinates.
  // A face that the mesh refuses gets no texture entries.
  const auto addFace = [&](int a, int b, int c) {
    const int face = mesh.AddFace(a, b, c);
    if (face < 0) return;
    map->faceTexture[face] = 0;
    for (const auto halfedge : mesh.Surface().Corners(face))
      map->uvIndex[halfedge] = mesh.Surface().Target(halfedge);
  };
  for (int row = 0; row < kCellsPerSide; ++row) {
    for (int column = 0; column < kCellsPerSide; ++column) {
      // With nine vertices to a row, the cell at row 1, column 2 has `below` 11 and `above` 20.
      // Its triangles, 11-12-21 and 11-21-20, both run counterclockwise seen from above.
      const int below = row * (kCellsPerSide + 1) + column, above = below + kCellsPerSide + 1;
      addFace(below, below + 1, above + 1);
      addFace(below, above + 1, above);
    }
  }

  // Texture rows run from the top of the picture, where v is 1.
  RgbImage texture(kTexturePixelsPerSide, kTexturePixelsPerSide);
  for (int y = 0; y < kTexturePixelsPerSide; ++y) {
    for (int x = 0; x < kTexturePixelsPerSide; ++x) {
      // Colours are sampled at pixel centres: the first row has v = 1 - 0.5 / 32, about 0.984.
      const Eigen::Vector2d uv((x + 0.5) / kTexturePixelsPerSide,
                               1 - (y + 0.5) / kTexturePixelsPerSide);
      const ColouredPoint* nearest = NearestTo(corner + size.cwiseProduct(uv));
      const auto& rgb = nearest ? nearest->rgb : kGrey;
      texture.pixels()[y * kTexturePixelsPerSide + x] = RgbPixel(rgb[0], rgb[1], rgb[2]);
    }
  }
  made.textures.push_back(texture);
  return made;
}

double Surface::HeightAt(const Eigen::Vector2d& place) const {
  if (points_.empty()) return flatHeight_;
  std::vector<std::pair<double, double>> byDistance;
  byDistance.reserve(points_.size());
  for (const auto& point : points_) {
    byDistance.emplace_back(squaredDistance(point, place), point.position.z());
  }
  // With fewer than six points, all of them count.
  const std::size_t count = std::min(kPointsPerHeight, byDistance.size());
  std::partial_sort(byDistance.begin(), byDistance.begin() + count, byDistance.end());
  // Weighted by inverse distance, so that the surface passes through the points themselves.
  double weights = 0, sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The distance is squared. The small term prevents a division by zero on a point itself, whose
    // weight of a million then drowns one of about 1 for a point one unit away.
    const double weight = 1 / (byDistance[i].first + 1e-6);
    weights += weight;
    sum += weight * byDistance[i].second;
  }
  return sum / weights;
}

const ColouredPoint* Surface::NearestTo(const Eigen::Vector2d& place) const {
  const auto nearest = std::min_element(
      points_.begin(), points_.end(), [&](const ColouredPoint& a, const ColouredPoint& b) {
        return squaredDistance(a, place) < squaredDistance(b, place);
      });
  // Null without points, which `MakeNode` turns into grey.
  return nearest == points_.end() ? nullptr : &*nearest;
}

// The first refusal or failure ends the writing. Both return false, so a caller that must tell
// them apart has to remember what its `mayWrite` answered.
bool Surface::Write(mvs::LodMeshWriter& writer, const Path& folder,
                    const std::function<bool()>& mayWrite) const {
  writer.SetOutputFolder(folder);
  if (!mayWrite() || !writer.BeginTree(&tree)) return false;
  // A copy, since the writer takes a mutable mesh and this method is const. Its `node` still
  // points into `tree`.
  for (Node copy : nodes) {
    if (!mayWrite() || !writer.BeginNode(copy.node, copy.textures) ||
        !writer.WriteNode(copy.node, &copy.mesh, copy.textures) || !mayWrite() ||
        !writer.EndNode(copy.node, copy.textures)) {
      return false;
    }
  }
  return mayWrite() && writer.EndTree(&tree);
}

}  // namespace quiltmere::engine
