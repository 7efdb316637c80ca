#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pointcloud/PointCloud.h"

namespace quiltmere::master {

struct LodPoint {
  Eigen::Vector3f position;
  core::PointColor color;
};

/// The loaded points of a cloud as levels of detail. A node shows a sample of the points in its
/// cube: every 32nd at the root, twice as many at each depth, and all of them at the last.
class PointCloudOctree {
 public:
  static constexpr int kMaxDepth = 5;
  /// An octant with fewer points gets no node.
  static constexpr std::size_t kMinPoints = 3;
  static constexpr char kRootFileName[] = "root.osgb";

  using PointIndices = std::vector<std::uint32_t>;

  struct Node {
    /// The cube.
    quiltmereSDK::BoundingBox3D GetBox() const {
      return {center.array() - halfSize, center.array() + halfSize};
    }

    /// "0" for the root; a child adds '_' and its place among its parent's children.
    std::string name;
    int depth = 0;
    Eigen::Vector3d center;
    double halfSize = 0;
    PointIndices sample = {};
    std::vector<Node> children = {};
  };

  /// Copies the points, of which there must be fewer than 2^32.
  explicit PointCloudOctree(const core::PointCloud& cloud);

  void Build();

  /// Writes an OSGB file for each group of siblings into an existing folder. The root's comes last,
  /// so a tree that has one is whole.
  bool WriteLod(const Path& folder) const;

 private:
  /// The children of one node, or the root alone.
  using SiblingGroup = std::vector<const Node*>;

  void Init(Node& node, const quiltmereSDK::BoundingBox3D& cell, PointIndices points) const;
  void Subdivide(Node& node, const quiltmereSDK::BoundingBox3D& cell, PointIndices points) const;

  std::vector<SiblingGroup> CollectSiblingGroups(int depth) const;
  bool WriteLevel(int depth, const Path& folder) const;
  bool WriteSiblings(const SiblingGroup& group, const Path& folder) const;

  std::vector<LodPoint> points_;
  bool hasColor_;
  quiltmereSDK::BoundingBox3D cloudBox_;
  Node root_;
};

}  // namespace quiltmere::master
