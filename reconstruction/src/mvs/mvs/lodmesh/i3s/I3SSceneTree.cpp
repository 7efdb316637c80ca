/*
 * Groups the tiles of a production into a tree by cutting boxes into eight, and records the leaf
 * that each tile ends up in. The constructor does all the work: it spans the root over the tiles,
 * splits recursively and then updates the boxes. A tile is known throughout by its position in the
 * list, which indexes both `tiles_` and `leaves_`. MakeTileOutput later reads a leaf's id and its
 * parent's box, which I3STileLinks takes as a tile's path and parent box.
 */
#include "mvs/lodmesh/i3s/I3SSceneTree.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "foundation/text/Log.h"
#include "mvs/lodmesh/i3s/I3SNodeLinks.h"

namespace quiltmere::mvs {
namespace {

constexpr std::size_t kFanOut = 8;
/// Only tiles with all but the same centre get this deep; the ids must still fit folder names.
constexpr std::int32_t kDeepestGroupLevel = 32;

/// Three rounds of halving; the bits of a piece's index, from the highest, choose the upper half.
std::array<BoundingBox3D, kFanOut> cutIntoEight(const BoundingBox3D& box) {
  std::array<BoundingBox3D, kFanOut> pieces{box};
  for (std::size_t step = kFanOut / 2; step > 0; step /= 2) {
    for (std::size_t i = 0; i < kFanOut; i += 2 * step) {
      // Steps of 4, 2 and 1 fill the array in place. Piece 5, binary 101, is the upper half, then
      // the lower, then the upper. The copy is needed because `pieces[i]` is also an output.
      splitBoxAtLongestAxis(BoundingBox3D(pieces[i]), pieces[i], pieces[i + step]);
    }
  }
  return pieces;
}

// Both ends count as inside, so a centre on a cut lies in two pieces; the first piece to be tried
// takes it.
bool holds(const BoundingBox3D& box, const Eigen::Vector3d& point) {
  return (point.array() >= box.min.array() && point.array() <= box.max.array()).all();
}

LodNode* addChildNode(LodNode* parent, std::size_t number, const BoundingBox3D& box) {
  LodNode* child = LodNode::Create(nullptr);
  parent->AddChild(child);
  child->parent = parent;
  child->level = parent->level + 1;
  child->id = utf8ToWide(JoinNodeId(toUTF8(parent->id), std::to_string(number)));
  child->subtreeBox = box;
  return child;
}

}  // namespace

I3SSceneTree::I3SSceneTree(const std::vector<TileLayoutInfo>& tiles)
    : tiles_(tiles), root_(LodNode::Create(nullptr)), leaves_(tiles.size()) {
  root_->id = utf8ToWide(kI3SRootId);
  root_->level = 1;
  root_->subtreeBox.emplace();
  for (const TileLayoutInfo& tile : tiles) root_->subtreeBox->Extend(tile.BoundingBox);

  Group all(tiles.size());
  std::iota(all.begin(), all.end(), 0);
  CreateChildrenNodes(root_.get(), all);
  // Comes last, because the splitting reads `subtreeBox` as the piece to cut.
  root_->UpdateSubtreeBox();
}

TileOutputInfo I3SSceneTree::MakeTileOutput(std::size_t tile) const {
  const LodNode* leaf = leaves_[tile];
  // The leaf stays null for a tile that no group took.
  if (!leaf) return {tiles_[tile].Name, {}, {}};
  return {tiles_[tile].Name, leaf->id, *leaf->parent->subtreeBox};
}

void I3SSceneTree::CreateChildrenNodes(LodNode* node, const Group& group) {
  // Leaves are numbered from 1, and groups from 0.
  if (!CanSplit(node, group)) {
    for (const std::size_t tile : group) {
      leaves_[tile] = addChildNode(node, node->children.size() + 1, tiles_[tile].BoundingBox);
    }
    return;
  }
  Group remaining = group;
  for (const BoundingBox3D& piece : cutIntoEight(*node->subtreeBox)) {
    // Moves the tiles inside the piece to the end. If the piece holds 1 and 3 of 0, 1, 2, 3, the
    // order becomes 0, 2, 1, 3, and `inside` points at the 1.
    const auto inside =
        std::stable_partition(remaining.begin(), remaining.end(),
                              [&](std::size_t tile) { return !holds(piece, CentreOf(tile)); });
    const Group taken(inside, remaining.end());
    remaining.erase(inside, remaining.end());
    // Empty pieces use up no number: if only pieces 0 and 3 hold tiles, their nodes are numbered 0
    // and 1.
    if (!taken.empty())
      CreateChildrenNodes(addChildNode(node, node->children.size(), piece), taken);
  }
  if (!remaining.empty()) logError("Error CreateChildrenNodes");
}

// Eight tiles or fewer become leaves directly. So does a larger group whose centres all coincide,
// since no cut could part it.
bool I3SSceneTree::CanSplit(const LodNode* node, const Group& group) const {
  const auto liesApart = [&](std::size_t tile) { return CentreOf(tile) != CentreOf(group[0]); };
  return group.size() > kFanOut && node->level < kDeepestGroupLevel &&
         std::any_of(group.begin(), group.end(), liesApart);
}

}  // namespace quiltmere::mvs
