/*
 * Reduces a scene graph to a plain tree of nodes and a flat list of materials. One describer walks
 * the graph from the root downwards, copies names and translations, and fills in the mesh data
 * wherever a node is a geometry. It gathers materials on the way, so that nodes refer to them by
 * number. Vertex arrays are only pointed to, so the scene graph must outlive the description.
 */
#include "mvs/lodmesh/scenegraph/SceneContent.h"

#include <map>

#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osg/TriangleIndexFunctor>

namespace quiltmere::mvs {
namespace {

// Receives one triangle at a time from the functor, which breaks the primitive sets of a geometry
// into triangles.
struct TriangleCollector {
  void operator()(unsigned a, unsigned b, unsigned c) { indices.insert(indices.end(), {a, b, c}); }

  std::vector<unsigned> indices;
};

SceneMaterial describeMaterial(const osg::StateSet& stateSet) {
  SceneMaterial described;
  const auto* material =
      dynamic_cast<const osg::Material*>(stateSet.getAttribute(osg::StateAttribute::MATERIAL));
  // Without a material, the default white stays.
  if (material) described.colour = material->getDiffuse(osg::Material::FRONT);
  const auto* texture = dynamic_cast<const osg::Texture2D*>(
      stateSet.getTextureAttribute(0, osg::StateAttribute::TEXTURE));
  if (texture && texture->getImage()) described.imageFile = texture->getImage()->getFileName();
  return described;
}

class SceneDescriber {
 public:
  SceneNode Describe(const osg::Node& node) {
    SceneNode described;
    described.name = node.getName();
    if (const auto* transform = dynamic_cast<const osg::MatrixTransform*>(&node)) {
      described.translation = transform->getMatrix().getTrans();
    }
    if (const osg::Geometry* geometry = node.asGeometry()) DescribeMesh(*geometry, described);
    const osg::Group* group = node.asGroup();
    for (unsigned i = 0; group && i < group->getNumChildren(); ++i) {
      SceneNode child = Describe(*group->getChild(i));
      // Drops the empty nodes that stand for child files in a paged LOD. The root is not tested,
      // so an empty scene still gives one node.
      if (child.IsMesh() || !child.children.empty()) described.children.push_back(std::move(child));
    }
    return described;
  }

  std::vector<SceneMaterial> materials;

 private:
  void DescribeMesh(const osg::Geometry& geometry, SceneNode& mesh) {
    // An array that is missing or of another type becomes null, and without positions the node
    // does not count as a mesh.
    mesh.positions = dynamic_cast<const osg::Vec3Array*>(geometry.getVertexArray());
    mesh.normals = dynamic_cast<const osg::Vec3Array*>(geometry.getNormalArray());
    mesh.texCoords = dynamic_cast<const osg::Vec2Array*>(geometry.getTexCoordArray(0));
    osg::TriangleIndexFunctor<TriangleCollector> collector;
    geometry.accept(collector);
    mesh.triangles = std::move(collector.indices);

    const osg::StateSet* stateSet = geometry.getStateSet();
    // State sets are told apart by address, not by content: geometries with the sets A, B, A get
    // the materials 0, 1, 0. Geometries without a set share one default material.
    const auto [entry, isNew] = materialIndex_.try_emplace(stateSet, materials.size());
    if (isNew) materials.push_back(stateSet ? describeMaterial(*stateSet) : SceneMaterial());
    mesh.material = entry->second;
  }

  std::map<const osg::StateSet*, std::size_t> materialIndex_;
};

}  // namespace

SceneContent describeScene(const osg::Node& root) {
  SceneDescriber describer;
  SceneNode described = describer.Describe(root);
  return {std::move(described), std::move(describer.materials)};
}

}  // namespace quiltmere::mvs
