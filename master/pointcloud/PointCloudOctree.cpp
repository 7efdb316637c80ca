/*
 * Sorts the points of a cloud into a tree of cubes and gives each node a sample for its level of
 * detail. The constructor copies the points as floats, Build makes the root, and Init and
 * Subdivide call each other down to the last depth, passing lists of indices into the shared
 * points. CollectSiblingGroups then lists the nodes of one depth for writing.
 */
#include "master/pointcloud/PointCloudOctree.h"

#include <algorithm>
#include <numeric>

#include "foundation/text/Text.h"

namespace quiltmere::master {
namespace {

using quiltmereSDK::BoundingBox3D;

constexpr int kOctants = 8;

// Both faces count as inside, so a point on the face between two octants is held by both.
bool holds(const BoundingBox3D& box, const Eigen::Vector3f& point) {
  const Eigen::Array3d exact = point.cast<double>();
  return (exact >= box.min.array()).all() && (exact <= box.max.array()).all();
}

// The same rounding as the points get. It keeps order, so the rounded corners of the box still
// enclose the rounded points.
Eigen::Vector3d roundedToFloat(const Eigen::Vector3d& point) {
  return point.cast<float>().cast<double>();
}

}  // namespace

PointCloudOctree::PointCloudOctree(const core::PointCloud& cloud)
    : hasColor_(cloud.GetHasColor()), cloudBox_(cloud.GetBoundingBox()) {
  points_.reserve(cloud.GetNumLoadedPoints());
  for (const auto& scan : cloud.GetScans()) {
    const core::ScanPoints& points = scan->GetPoints();
    for (std::size_t i = 0; i < points.positions.size(); ++i) {
      points_.push_back({points.positions[i].cast<float>(), points.ColorAt(i)});
    }
  }
}

void PointCloudOctree::Build() {
  // The cube's edge is the longest side of the box. With fewer than 3 points the root stays
  // without sample or children.
  root_ = {"0", 0, cloudBox_.GetCenter(), cloudBox_.GetMaxLength() / 2};
  if (points_.size() < kMinPoints) return;

  // Rounding may have moved the outermost points out of the cube, so its outer faces give way.
  BoundingBox3D cell = root_.GetBox();
  cell.Extend(BoundingBox3D(roundedToFloat(cloudBox_.min), roundedToFloat(cloudBox_.max)));
  PointIndices all(points_.size());
  std::iota(all.begin(), all.end(), 0);
  Init(root_, cell, std::move(all));
}

/// `cell` is the node's cube, with faces that are exactly those of its neighbours.
void PointCloudOctree::Init(Node& node, const BoundingBox3D& cell, PointIndices points) const {
  // The step is 32 at depth 0 and 1 at depth 5. Of 100 points, the root shows those at places 0,
  // 32, 64 and 96.
  const std::size_t step = std::size_t{1} << (kMaxDepth - node.depth);
  for (std::size_t i = 0; i < points.size(); i += step) node.sample.push_back(points[i]);
  if (node.depth < kMaxDepth) Subdivide(node, cell, std::move(points));
}

void PointCloudOctree::Subdivide(Node& node, const BoundingBox3D& cell, PointIndices points) const {
  for (int octant = 0; octant < kOctants; ++octant) {
    // The number counts the children kept so far, not the octant: if octants 0 and 1 are skipped,
    // octant 2 of the root is named "0_0".
    Node child{concat(node.name, '_', node.children.size()), node.depth + 1, node.center,
               node.halfSize / 2};
    BoundingBox3D childCell = cell;
    for (int axis = 0; axis < 3; ++axis) {
      // Bit 0 stands for x, bit 1 for y and bit 2 for z. Octant 5, binary 101, is upper in x and z
      // and lower in y.
      const bool upper = (octant >> axis & 1) != 0;
      child.center[axis] += upper ? child.halfSize : -child.halfSize;
      (upper ? childCell.min : childCell.max)[axis] = node.center[axis];
    }

    const auto inside = [&](std::uint32_t i) { return holds(childCell, points_[i].position); };
    PointIndices taken;
    std::copy_if(points.begin(), points.end(), std::back_inserter(taken), inside);
    // The points of a skipped octant stay in the list, so one on a shared face can still go to a
    // later octant.
    if (taken.size() < kMinPoints) continue;
    // A point on a shared face goes to the first child that is kept.
    points.erase(std::remove_if(points.begin(), points.end(), inside), points.end());
    Init(node.children.emplace_back(std::move(child)), childCell, std::move(taken));
  }
}

// Works down from the root, making one group for each parent that has children. The pointers lead
// into the tree and hold only while it is unchanged.
std::vector<PointCloudOctree::SiblingGroup> PointCloudOctree::CollectSiblingGroups(
    int depth) const {
  if (depth == 0) return {{&root_}};
  std::vector<SiblingGroup> groups;
  for (const SiblingGroup& parents : CollectSiblingGroups(depth - 1)) {
    for (const Node* parent : parents) {
      if (parent->children.empty()) continue;
      SiblingGroup& group = groups.emplace_back();
      for (const Node& child : parent->children) group.push_back(&child);
    }
  }
  return groups;
}

}  // namespace quiltmere::master
