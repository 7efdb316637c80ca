#pragma once

#include <string>

#include "core/geodesy/SRSTransformation.h"
#include "mvs/lodmesh/LodTree.h"
#include "mvs/lodmesh/i3s/I3SNodeIndexDocument.h"

// A layer is one tree. Its top is laid out over the production's tiles, and each tile's own tree
// continues it from a leaf. Below "root", an id is the path to the node, as "2-5-0".

namespace quiltmere::mvs {

constexpr char kI3SRootId[] = "root";

/// The id of a child of `id`.
std::string JoinNodeId(const std::string& id, const std::string& part);

/// Says how the nodes of a tree, the layer's top or a tile's, refer to each other.
class I3SNodeLinks {
 public:
  /// Both transformations start in the system of the tree's boxes. Centres are taken into the
  /// layer's system, and radii are measured after `toSizes`.
  I3SNodeLinks(const core::SRSTransformation* toOutput, const core::SRSTransformation* toSizes)
      : toOutput_(toOutput), toSizes_(toSizes) {}
  /// Spheres in the units of the positions that nodes store. Degrees measure no length, so in a
  /// geographic layer radii are in the metres of the meshes' frame.
  static I3SNodeLinks InUnitsOfPositions(const core::SRSTransformation* toOutput,
                                         const core::SRSTransformation* toMesh,
                                         const core::SpatialReference& output) {
    return {toOutput, output.IsGeographic() ? toMesh : toOutput};
  }
  virtual ~I3SNodeLinks() = default;

  /// The node's id in the layer; by default, its own.
  virtual std::string LayerNodeId(const LodNode* node) const { return toUTF8(node->id); }

  /// All zero for a box whose centre cannot be converted.
  I3SSphere ComputeNodeMbs(const BoundingBox3D& box) const;
  I3SNodeReference MakeNodeReference(const LodNode* node) const;

  /// A document with a new version and the node's id, level, sphere, parent, children and
  /// neighbours: the nodes of its level and tree that come within 5 % of its size.
  I3SNodeIndexDocument Describe(const LodNode* node) const;

 private:
  RefPtr<const core::SRSTransformation> toOutput_;
  RefPtr<const core::SRSTransformation> toSizes_;
};

/// The links of a tile's tree, whose top takes the place of a leaf of the layer's top.
class I3STileLinks : public I3SNodeLinks {
 public:
  /// `tilePath` is that leaf's id, and `parentBox` the box of its parent, which may be invalid.
  /// `minLevel` is the tree's lowest level.
  I3STileLinks(const I3SNodeLinks& systems, const std::string& tilePath,
               const BoundingBox3D& parentBox, std::int32_t minLevel)
      : I3SNodeLinks(systems), tilePath_(tilePath), parentBox_(parentBox), minLevel_(minLevel) {}

  /// Each character of the node's id is one more step below the leaf.
  std::string LayerNodeId(const LodNode* node) const override;

  /// As `Describe`, with the node's level, parent and switching size in the layer.
  I3SNodeIndexDocument DescribeInLayer(const LodNode* node) const;

 private:
  std::string ParentIdOfTile() const;

  std::string tilePath_;
  BoundingBox3D parentBox_;
  std::int32_t minLevel_;
};

}  // namespace quiltmere::mvs
