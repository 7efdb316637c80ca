#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

#include "General/Common/RefPtr.h"
#include "General/Common/Referenced.h"

namespace quiltmere::mvs {

using quiltmereSDK::BoundingBox3D;

class LodTree;

/// One node of a level-of-detail tree. Its boxes are in the tree's reference system.
class LodNode : public Referenced {
 public:
  /// `tree` is the tree that the node is to be part of, or null.
  static LodNode* Create(const LodTree* tree) { return new LodNode(tree); }

  /// Shares ownership of the child, whose `parent` is the caller's to set. Null is ignored.
  void AddChild(LodNode* child);

  /// The topmost ancestor, which may be this node.
  const LodNode* Root() const { return parent ? parent->Root() : this; }
  std::int32_t CountDescendants() const;
  /// The lowest and the highest level of this node and its descendants.
  void LevelRange(std::int32_t& minLevel, std::int32_t& maxLevel) const;

  /// Unites the `subtreeBox` of this node and each descendant with those below it. An unset one
  /// starts empty: `box` and `preferredBox` take no part.
  void UpdateSubtreeBox();

  /// Higher is finer; see `lodLevelScale`.
  std::int32_t level = 0;
  std::vector<RefPtr<LodNode>> children;
  LodNode* parent = nullptr;
  const LodTree* userData;
  /// A decimal number, in nodes that have files.
  std::wstring id;
  BoundingBox3D box;
  /// For the formats that would rather describe the node by this than by `box`.
  std::optional<BoundingBox3D> preferredBox;
  std::optional<BoundingBox3D> subtreeBox;

 private:
  explicit LodNode(const LodTree* tree) : userData(tree) {}
};

/// The level-of-detail tree of one tile. It cannot be copied, since its nodes point to it.
class LodTree {
 public:
  explicit LodTree(const BoundingBox3D& box = {}) : box_(box) {}
  LodTree(const LodTree&) = delete;
  LodTree& operator=(const LodTree&) = delete;

  /// Null for an empty tree.
  LodNode* Root() const { return root_.get(); }
  void SetRoot(LodNode* root) { root_ = root; }
  const BoundingBox3D& BoundingBox() const { return box_; }

  /// For an empty tree, the minimum is the largest integer and the maximum the lowest.
  void LevelRange(std::int32_t& minLevel, std::int32_t& maxLevel) const;

 private:
  RefPtr<LodNode> root_;
  BoundingBox3D box_;
};

/// The size of a level's detail: 1 at level 16, and half as much at each level above.
double lodLevelScale(std::int32_t level);

/// The radius of the smallest sphere around a box; 0 for one that is not valid.
double boundingRadius(const BoundingBox3D& box);

/// Halves a box across its longest side; of equal sides, x comes before y and y before z.
void splitBoxAtLongestAxis(const BoundingBox3D& box, BoundingBox3D& lower, BoundingBox3D& upper);

}  // namespace quiltmere::mvs
