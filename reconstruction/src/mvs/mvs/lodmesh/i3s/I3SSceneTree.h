#pragma once

#include <vector>

#include "mvs/lodmesh/LodTree.h"
#include "mvs/lodmesh/TileLayoutInfo.h"

namespace quiltmere::mvs {

/// The top of a layer's tree: it groups the tiles by place, eight at a time, and has a leaf for
/// each. Its nodes have ids, levels from 1, and subtree boxes in the system of the tiles.
class I3SSceneTree {
 public:
  /// A tile whose box is not valid may fall outside every group; that is logged, and it gets no
  /// leaf.
  explicit I3SSceneTree(const std::vector<TileLayoutInfo>& tiles);

  const LodNode* Root() const { return root_.get(); }
  /// Where the tile at that position in the list belongs; without a leaf, only its name is set.
  TileOutputInfo MakeTileOutput(std::size_t tile) const;

 private:
  /// Positions in the list of tiles.
  using Group = std::vector<std::size_t>;

  void CreateChildrenNodes(LodNode* node, const Group& group);
  bool CanSplit(const LodNode* node, const Group& group) const;
  Eigen::Vector3d CentreOf(std::size_t tile) const { return tiles_[tile].BoundingBox.GetCenter(); }

  std::vector<TileLayoutInfo> tiles_;
  RefPtr<LodNode> root_;
  std::vector<const LodNode*> leaves_;
};

}  // namespace quiltmere::mvs
