#pragma once

#include <string>
#include <vector>

#include <osg/Geometry>

// What our own file plugins take from the scene graph of a `NodeGraph`.

namespace quiltmere::mvs {

struct SceneMaterial {
  osg::Vec4 colour{1, 1, 1, 1};
  /// A bare file name; empty without a texture.
  std::string imageFile;
};

struct SceneNode {
  bool IsMesh() const { return positions != nullptr; }

  std::string name;
  osg::Vec3d translation;
  std::vector<SceneNode> children;

  // A mesh's arrays belong to the scene graph. Normals and texture coordinates may be null.
  const osg::Vec3Array* positions = nullptr;
  const osg::Vec3Array* normals = nullptr;
  const osg::Vec2Array* texCoords = nullptr;
  std::vector<unsigned> triangles;
  std::size_t material = 0;
};

struct SceneContent {
  SceneNode root;
  std::vector<SceneMaterial> materials;
};

/// Branches without geometry are left out, so a paged LOD is its own geometry alone.
SceneContent describeScene(const osg::Node& root);

}  // namespace quiltmere::mvs
