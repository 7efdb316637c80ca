/*
 * Writes the octree as OSGB files that a viewer loads step by step. WriteLod goes through the
 * depths from the deepest up, WriteLevel through the sibling groups of a depth, and WriteSiblings
 * makes one file of each group. A node with children becomes a paged level of detail that names
 * its children's file, and a leaf is just its points. Going upwards means that a file is written
 * after those it names.
 */
#include <algorithm>
#include <cmath>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/PagedLOD>
#include <osg/Point>
#include <osgDB/Registry>

#include "foundation/text/Log.h"
#include "master/pointcloud/PointCloudOctree.h"
#include "mvs/lodmesh/scenegraph/SceneFile.h"

namespace quiltmere::master {
namespace {

using Node = PointCloudOctree::Node;

constexpr char kExtension[] = "osgb";
constexpr float kPointPixels = 4;
constexpr float kNoLimit = 1e30F;
/// About how wide a cube's edge is on the screen when its children take over.
constexpr double kHandOverEdgePixels = 50;

/// The name of the file that holds `first` and its siblings.
std::string fileNameOf(const Node& first) {
  // The first sibling names the file for all: the children of "0_2" are in "0_2_0.osgb".
  return first.depth == 0 ? PointCloudOctree::kRootFileName : concat(first.name, '.', kExtension);
}

// The depth of the deepest node in this subtree, counted from the root of the whole tree; a leaf
// gives its own.
int deepestBelow(const Node& node) {
  int deepest = node.depth;
  for (const Node& child : node.children) deepest = std::max(deepest, deepestBelow(child));
  return deepest;
}

osg::ref_ptr<osg::Material> makeWhiteMaterial() {
  const osg::Vec4 black(0, 0, 0, 1);
  const osg::Vec4 white(1, 1, 1, 1);
  constexpr auto kBothSides = osg::Material::FRONT_AND_BACK;
  osg::ref_ptr<osg::Material> material = new osg::Material;
  material->setSpecular(kBothSides, black);
  material->setEmission(kBothSides, black);
  material->setAmbient(kBothSides, white);
  material->setDiffuse(kBothSides, white);
  material->setShininess(kBothSides, 0);
  return material;
}

// Draws the node's sample as points. The colours are bound per vertex, so there must be exactly
// one for each position; without colour the list stays empty and is not attached.
osg::ref_ptr<osg::Node> makeGeode(const Node& node, const std::vector<LodPoint>& points,
                                  bool hasColor) {
  const osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  const osg::ref_ptr<osg::Vec4Array> colors = new osg::Vec4Array;
  for (const std::uint32_t index : node.sample) {
    const auto& [position, color] = points[index];
    vertices->push_back({position.x(), position.y(), position.z()});
    if (hasColor)
      colors->push_back({color.red / 255.F, color.green / 255.F, color.blue / 255.F, 1});
  }

  const osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  geometry->setVertexArray(vertices);
  geometry->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, vertices->size()));
  osg::StateSet& state = *geometry->getOrCreateStateSet();
  state.setAttribute(new osg::Point(kPointPixels));
  state.setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  if (hasColor) {
    geometry->setColorArray(colors, osg::Array::BIND_PER_VERTEX);
  } else {
    state.setAttributeAndModes(makeWhiteMaterial(), osg::StateAttribute::ON);
  }

  const osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(geometry);
  return geode;
}

osg::ref_ptr<osg::Node> makePagedLod(const Node& node, osg::Node* geode, double rootEdge) {
  const quiltmereSDK::BoundingBox3D box = node.GetBox();
  const double diagonal = (box.max - box.min).norm();
  // The number of halvings that bring the root's edge nearest to 50. An edge of 800 gives log2(16)
  // = 4, and so does 1000, where log2(20) is about 4.3.
  const double levels = std::round(std::log2(rootEdge / kHandOverEdgePixels));
  // Diagonal and divisor both halve with each depth, so all nodes hand over at the same size. For
  // a root edge of 800 that is 1386 / 16, about 87 pixels, at depth 0 and 693 / 8, again 87, at
  // depth 1. A cube without extent, from points that all coincide, takes 1 pixel instead.
  const float handOverPixels = diagonal > 0 ? diagonal / std::exp2(levels - node.depth) : 1;

  const osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
  // Up to the hand-over size the node shows its own points, and beyond it the file of its
  // children. The two ranges meet at that size, so there is no gap between them.
  lod->addChild(geode, 0, handOverPixels, "");
  lod->addChild(new osg::Node, handOverPixels, kNoLimit, fileNameOf(node.children.front()));
  // The ranges above are pixels on the screen, not distances from the eye, which is what OSG
  // assumes by default.
  lod->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
  lod->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
  lod->setCenter(osg::Vec3f(node.center.x(), node.center.y(), node.center.z()));
  // The screen size is measured on the sphere around the cube, whose diameter is the diagonal.
  // That is why the hand-over size is worked out from the diagonal and not from the edge.
  lod->setRadius(static_cast<float>(diagonal / 2));
  return lod;
}

bool writeScene(const osg::Node& scene, const Path& file) {
  // The registry gives null when the OSGB plugin cannot be found, and then nothing is written.
  const auto* plugin = osgDB::Registry::instance()->getReaderWriterForExtension(kExtension);
  if (!plugin) return fail(kExtension, " reader can not find");
  return mvs::writeSceneFile(scene, file, *plugin);
}

}  // namespace

bool PointCloudOctree::WriteLod(const Path& folder) const {
  const int deepest = deepestBelow(root_);
  logDebug("MinLevel:", 0, ",MaxLevel:", deepest);
  // A failure ends the loop before the root's file is written, as depth 0 comes last. Files of
  // deeper levels may be left for the caller to remove.
  for (int depth = deepest; depth >= 0; --depth) {
    logDebug("do level:", depth);
    if (!WriteLevel(depth, folder)) return fail("Write lod nodes failed");
  }
  return true;
}

bool PointCloudOctree::WriteLevel(int depth, const Path& folder) const {
  for (const SiblingGroup& group : CollectSiblingGroups(depth)) {
    if (!WriteSiblings(group, folder)) return fail("Write Siblings Node failed");
  }
  return true;
}

bool PointCloudOctree::WriteSiblings(const SiblingGroup& group, const Path& folder) const {
  const osg::ref_ptr<osg::Group> scene = new osg::Group;
  for (const Node* node : group) {
    const auto geode = makeGeode(*node, points_, hasColor_);
    // A leaf has no finer file to give way to, so it is shown at any size. The edge passed is the
    // root's for all nodes, which keeps their hand-over sizes equal.
    scene->addChild(node->children.empty() ? geode
                                           : makePagedLod(*node, geode, 2 * root_.halfSize));
  }
  // A lone node, such as the root, is written without a group around it.
  return writeScene(group.size() == 1 ? *scene->getChild(0) : *scene,
                    folder / fileNameOf(*group.front()));
}

}  // namespace quiltmere::master
