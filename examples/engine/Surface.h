#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/geodesy/SRSTransformation.h"
#include "mvs/lodmesh/LodMeshWriter.h"

namespace quiltmere::engine {

struct ColouredPoint {
  Eigen::Vector3d position;
  std::array<std::uint8_t, 3> rgb;
};

/// A height field over the x and y of a box, through the points nearest to each of its vertices,
/// coloured like the nearest point. With no points at all it is flat, at the middle of the box, and
/// grey. Each level has twice the detail of the one above it.
class Surface {
 public:
  struct Node {
    mvs::LodNode* node;
    mvs::MVSMesh mesh;
    mvs::Textures textures;
  };

  /// The points and the box are in one system, the tree's. `treeToMesh` takes vertices into the
  /// meshes' system, and is null when the two are one.
  Surface(std::vector<ColouredPoint> points, const mvs::BoundingBox3D& box, int levelsBelowRoot,
          const core::SRSTransformation* treeToMesh);

  /// False when a vertex could not be taken into the meshes' system.
  bool IsValid() const { return valid_; }

  /// Drives the writer from `BeginTree` to `EndTree`, children before their parents, as long as
  /// `mayWrite` allows before each step that writes files.
  bool Write(mvs::LodMeshWriter& writer, const Path& folder,
             const std::function<bool()>& mayWrite) const;

  mvs::LodTree tree;
  /// Children before their parent.
  std::vector<Node> nodes;

 private:
  void Grow(mvs::LodNode* node, int levelsBelow);
  Node MakeNode(mvs::LodNode* node);
  double HeightAt(const Eigen::Vector2d& place) const;
  const ColouredPoint* NearestTo(const Eigen::Vector2d& place) const;

  std::vector<ColouredPoint> points_;
  const core::SRSTransformation* treeToMesh_;
  double flatHeight_;
  bool valid_ = true;
};

}  // namespace quiltmere::engine
