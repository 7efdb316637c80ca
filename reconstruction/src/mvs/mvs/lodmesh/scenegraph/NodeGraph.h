#pragma once

#include <string>
#include <vector>

#include <osg/Group>

#include "mvs/MeshPart.h"
#include "mvs/lodmesh/LodMeshWriterSettings.h"
#include "mvs/lodmesh/scenegraph/GraphStyle.h"

namespace quiltmere::mvs {

/// The scene graph of one node file, while it is built. Its images have no pixels: they name the
/// JPEG files beside the node file.
class NodeGraph {
 public:
  struct Setup {
    GraphStyle style;
    Path nodeFile;
    std::string tileName;
    std::size_t textureCount;
    bool mipmap;
    /// The placed style has normals anyway.
    bool normals;
  };

  NodeGraph(const Setup& setup, const LodMeshWriterSettings& settings);

  const Path& File() const { return setup_.nodeFile; }
  std::size_t TextureCount() const { return setup_.textureCount; }

  void AddLeaf(MVSMesh& mesh);
  /// Shows the mesh until `box` is `switchDiameter` pixels wide, and the files from then on.
  void AddPagedLod(MVSMesh& mesh, const BoundingBox3D& box, double switchDiameter,
                   const std::vector<std::wstring>& childFiles);

  /// What to save: a single subgraph stands alone, without the group around it.
  osg::ref_ptr<osg::Node> Root() const;

 private:
  bool IsPlaced() const { return setup_.style == GraphStyle::Placed; }
  void Name(osg::Object& object, const std::string& suffix) const;
  /// Null when there is nothing to draw.
  osg::ref_ptr<osg::Node> ConvertMesh(MVSMesh& mesh) const;
  osg::ref_ptr<osg::Geometry> ConvertPart(const MVSMesh& mesh, const MeshPart& part,
                                          const Eigen::Vector3d& centre) const;

  Setup setup_;
  osg::ref_ptr<osg::Group> nodeGroup_ = new osg::Group;
  std::vector<osg::ref_ptr<osg::StateSet>> textureStateSets_;
  /// For a mesh without textures, and for the bare faces of a textured one.
  osg::ref_ptr<osg::StateSet> untexturedStateSet_;
  osg::ref_ptr<osg::StateSet> untexturedFaceStateSet_;
};

}  // namespace quiltmere::mvs
