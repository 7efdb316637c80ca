#pragma once

#include <string>
#include <vector>

#include "mvs/lodmesh/LodMeshWriter.h"

namespace quiltmere::test {

/// A sloping sheet over the x and y of `box`, with two upward triangles for each of its cells by
/// cells. Rows of cells take the textures in turn, and (u, v) runs from 0 to 1 over the box.
mvs::MVSMesh makeGridMesh(const mvs::BoundingBox3D& box, int cells, int textureCount);

/// Plain pictures: red, green, blue, red, and so on.
mvs::Textures makeTextures(int count, int side = 16);

/// A textured quadtree 40 m wide, some 2 km from the origin of its ENU frame, and its producer. The
/// root has level 16 and an empty id, and each level adds a digit from 0 to 3.
class SampleLodTree {
 public:
  static constexpr double kLatitude = 47.4;
  static constexpr double kLongitude = 8.5;
  static constexpr int kTextureCount = 2;

  struct Node {
    mvs::LodNode* node;
    /// In the ENU frame. Tests may replace it; each level lies at a height of its own.
    mvs::MVSMesh mesh;
  };

  explicit SampleLodTree(int levelsBelowRoot = 2);

  /// Settings for tile "Tile" with an origin near the tree, in `outputSRS`.
  static mvs::LodMeshWriterSettings Settings(mvs::LodFormat format,
                                             const std::string& outputSRS = "EPSG:32632");

  /// Where PROJ puts a point of the ENU frame; longitude or easting first.
  static Eigen::Vector3d ToOutput(const Eigen::Vector3d& enu, const std::string& outputSRS);

  /// Drives the writer from `BeginTree` to `EndTree`, with copies of the meshes.
  bool Write(mvs::LodMeshWriter& writer, const Path& folder,
             const std::wstring& tileName = L"Tile") const;
  /// The same without `EndTree`.
  bool WriteNodes(mvs::LodMeshWriter& writer, const Path& folder,
                  const std::wstring& tileName = L"Tile") const;

  Node& Root() { return nodes.back(); }

  /// Takes away one mesh's texture coordinates, crops another, gives a third a face without a
  /// texture and a corner without coordinates, and a fourth no images, with three images in all.
  void VaryMeshes();

  mvs::LodTree tree;
  /// Children before their parent.
  std::vector<Node> nodes;
  mvs::Textures textures = makeTextures(kTextureCount);

 private:
  void Grow(mvs::LodNode* node, int levelsBelow);
};

}  // namespace quiltmere::test
