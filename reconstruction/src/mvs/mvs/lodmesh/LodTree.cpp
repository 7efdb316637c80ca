/*
 * Walks and measures level-of-detail trees. The node methods recurse through `children`, so their
 * depth is that of the tree.
 */
#include "mvs/lodmesh/LodTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quiltmere::mvs {

void LodNode::AddChild(LodNode* child) {
  if (child) children.emplace_back(child);
}

std::int32_t LodNode::CountDescendants() const {
  std::int32_t count = 0;
  // For a node with two children, one of which has three leaves below it, this gives (1 + 3) + (1
  // + 0) = 5.
  for (const auto& child : children) count += 1 + child->CountDescendants();
  return count;
}

void LodNode::LevelRange(std::int32_t& minLevel, std::int32_t& maxLevel) const {
  minLevel = maxLevel = level;
  for (const auto& child : children) {
    std::int32_t childMin = 0, childMax = 0;
    child->LevelRange(childMin, childMax);
    minLevel = std::min(minLevel, childMin);
    maxLevel = std::max(maxLevel, childMax);
  }
}

void LodNode::UpdateSubtreeBox() {
  // A box that is already set is kept and can only grow, so a second call does not shrink it after
  // children are removed.
  if (!subtreeBox) subtreeBox = BoundingBox3D();
  for (const auto& child : children) {
    // The child goes first: this call sets its `subtreeBox`, which the next line dereferences.
    child->UpdateSubtreeBox();
    subtreeBox->Extend(*child->subtreeBox);
  }
}

void LodTree::LevelRange(std::int32_t& minLevel, std::int32_t& maxLevel) const {
  minLevel = std::numeric_limits<std::int32_t>::max();
  maxLevel = std::numeric_limits<std::int32_t>::min();
  if (Root()) Root()->LevelRange(minLevel, maxLevel);
}

double lodLevelScale(std::int32_t level) {
  constexpr double kUnitLevel = 16;
  // Level 18 gives 2^-2 = 0.25, and level 14 gives 4.
  return std::exp2(kUnitLevel - level);
}

double boundingRadius(const BoundingBox3D& box) {
  return box.IsValid() ? (box.max - box.min).norm() / 2 : 0;
}

void splitBoxAtLongestAxis(const BoundingBox3D& box, BoundingBox3D& lower, BoundingBox3D& upper) {
  int axis = 0;
  (box.max - box.min).maxCoeff(&axis);
  const double middle = box.GetCenter()[axis];
  lower = upper = box;
  // Both halves share the middle plane. A box from (0, 0, 0) to (4, 10, 6) is cut at y = 5.
  lower.max[axis] = upper.min[axis] = middle;
}

}  // namespace quiltmere::mvs
