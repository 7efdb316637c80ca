/*
 * Turns the nodes of an LOD tree into I3S index documents that name one another by id and bounding
 * sphere. Describe fills a document from one tree alone; DescribeInLayer starts from that and
 * replaces the level, the switching size and, at a tile's top, the parent with values for the
 * whole layer. The ids come from the virtual LayerNodeId, so Describe yields ids with the tile's
 * path in front when it runs on an I3STileLinks.
 */
#include "mvs/lodmesh/i3s/I3SNodeLinks.h"

#include <algorithm>

#include "foundation/Identity.h"

namespace quiltmere::mvs {
namespace {

constexpr char kIdSeparator = '-';
constexpr double kNeighbourReach = 0.05;
constexpr std::int32_t kLevelBelowRoot = 2;

bool hasSubtreeBox(const LodNode* node) { return node->subtreeBox && node->subtreeBox->IsValid(); }

// A top node with a mesh of its own is measured by that mesh. Elsewhere a missing or invalid
// subtree box is no error: the preferred box stands in, and then the plain one.
BoundingBox3D boxOf(const LodNode* node) {
  if (!node->parent && node->userData) return node->userData->BoundingBox();
  return hasSubtreeBox(node) ? *node->subtreeBox : node->preferredBox.value_or(node->box);
}

bool meet(const BoundingBox3D& a, const BoundingBox3D& b) { return intersectBoxes(a, b).IsValid(); }

void CollectNeighbors(const LodNode* candidate, const LodNode* node, const BoundingBox3D& reach,
                      std::vector<const LodNode*>& neighbours) {
  if (candidate->level == node->level) {
    if (candidate != node && meet(boxOf(candidate), reach)) neighbours.push_back(candidate);
    return;
  }
  // Passing over distant subtrees keeps the search for all nodes from being quadratic.
  const bool isDistant = hasSubtreeBox(candidate) && !meet(*candidate->subtreeBox, reach);
  // Levels grow downwards, so nothing below a deeper candidate can match. A candidate without a
  // valid subtree box is searched, as nothing shows it to be distant.
  if (candidate->level > node->level || isDistant) return;
  for (const auto& child : candidate->children) {
    CollectNeighbors(child.get(), node, reach, neighbours);
  }
}

std::vector<const LodNode*> neighboursOf(const LodNode* node) {
  const BoundingBox3D box = boxOf(node);
  // The margin is added at both ends of an axis: a box 100 long reaches 5 further each way.
  const Eigen::Vector3d margin = (box.max - box.min) * kNeighbourReach;
  std::vector<const LodNode*> neighbours;
  CollectNeighbors(node->Root(), node, {box.min - margin, box.max + margin}, neighbours);
  return neighbours;
}

}  // namespace

// The root's id is left out of the ids below it: "root" and "2" give "2", then "2" and "5" give
// "2-5". I3SSceneTree numbers its nodes through this function too, so tile paths follow the same
// rule.
std::string JoinNodeId(const std::string& id, const std::string& part) {
  return id.empty() || id == kI3SRootId ? part : id + kIdSeparator + part;
}

I3SSphere I3SNodeLinks::ComputeNodeMbs(const BoundingBox3D& box) const {
  const Eigen::Vector3d centre = toOutput_->Transform(box.GetCenter());
  if (!centre.allFinite()) return I3SSphere::Zero();
  return {centre.x(), centre.y(), centre.z(),
          boundingRadius(core::transformBox(box, toSizes_.get()))};
}

I3SNodeReference I3SNodeLinks::MakeNodeReference(const LodNode* node) const {
  return {LayerNodeId(node), ComputeNodeMbs(boxOf(node))};
}

I3SNodeIndexDocument I3SNodeLinks::Describe(const LodNode* node) const {
  I3SNodeIndexDocument document;
  document.id = LayerNodeId(node);
  document.version = '{' + makeUuid() + '}';
  document.level = node->level;
  document.mbs = ComputeNodeMbs(boxOf(node));
  if (node->parent) document.parentNode = MakeNodeReference(node->parent);
  for (const auto& child : node->children) {
    document.children.push_back(MakeNodeReference(child.get()));
  }
  for (const LodNode* neighbour : neighboursOf(node)) {
    document.neighbors.push_back(MakeNodeReference(neighbour));
  }
  return document;
}

std::string I3STileLinks::LayerNodeId(const LodNode* node) const {
  std::string id = tilePath_;
  // With the tile path "2-5", a node "03" becomes "2-5-0-3". The tile's top, if its own id is
  // empty, keeps the tile path.
  for (const wchar_t step : node->id) id = JoinNodeId(id, {static_cast<char>(step)});
  return id;
}

I3SNodeIndexDocument I3STileLinks::DescribeInLayer(const LodNode* node) const {
  I3SNodeIndexDocument document = Describe(node);
  const auto levelsAboveTile = std::count(tilePath_.begin(), tilePath_.end(), kIdSeparator);
  // For the tile "2-5-0", two separators put the tree's lowest level at 2 + 2 + 0 = 4, and a node
  // two levels further down at 6.
  document.level = kLevelBelowRoot + levelsAboveTile + (node->level - minLevel_);
  // The sphere's diameter over the scale of the node's level in its own tree, not of the layer
  // level set just above.
  document.maxError = 2 * document.mbs.w() / lodLevelScale(node->level);
  if (document.id == kI3SRootId) {
    document.parentNode.reset();
  } else if (!node->parent) {
    // Describe found no parent, because the tile's top has none in its own tree. In the layer it
    // hangs from the parent of the leaf that it replaces.
    document.parentNode = {ParentIdOfTile(),
                           parentBox_.IsValid() ? ComputeNodeMbs(parentBox_) : I3SSphere::Zero()};
  }
  return document;
}

// Drops the last step: "2-5-0" gives "2-5", while "2" has no separator and so hangs from "root".
std::string I3STileLinks::ParentIdOfTile() const {
  if (tilePath_.empty() || tilePath_ == kI3SRootId) return "";
  const std::size_t lastStep = tilePath_.rfind(kIdSeparator);
  return lastStep == tilePath_.npos ? kI3SRootId : tilePath_.substr(0, lastStep);
}

}  // namespace quiltmere::mvs
