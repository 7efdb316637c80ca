/*
 * Builds the scene graph of one node file in OpenSceneGraph terms. The constructor prepares the
 * state sets, one for each texture plus two for faces without a texture, and converted parts later
 * share them by texture number. A mesh goes through ConvertMesh, which turns each of its parts
 * into a geometry under one geode, and the result is hung below a common group as a leaf or as the
 * first child of a paged LOD. Root is meant for the end, once the meshes are in. The placed style
 * also gets names, lighting, normals and a transform that holds the mesh centre.
 */
#include "mvs/lodmesh/scenegraph/NodeGraph.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osg/Texture2D>

#include "mvs/lodmesh/TextureFiles.h"

namespace quiltmere::mvs {
namespace {

// Upper end of a pixel-size range that no screen reaches, so the child files stay selected however
// close the viewer comes.
constexpr float kEndlessRange = 1e30F;
constexpr double kFullChannel = 255;

// The result is in single precision, so large offsets have to be subtracted before the call: near
// 500000 neighbouring floats are already about 0.03 apart.
osg::Vec3f toOsg(const Eigen::Vector3d& vector) {
  return osg::Vec3d(vector.x(), vector.y(), vector.z());
}

// Without emission and highlights, only the light and this colour shape the surface, and white
// leaves the colours of a texture as they are.
osg::ref_ptr<osg::Material> createMaterial(const osg::Vec4& colour) {
  constexpr auto kBothSides = osg::Material::FRONT_AND_BACK;
  const osg::Vec4 black(0, 0, 0, 1);
  osg::ref_ptr<osg::Material> material = new osg::Material;
  material->setAmbient(kBothSides, colour);
  material->setDiffuse(kBothSides, colour);
  material->setEmission(kBothSides, black);
  material->setSpecular(kBothSides, black);
  material->setShininess(kBothSides, 0);
  return material;
}

osg::ref_ptr<osg::StateSet> createStateSet(osg::Material* material, GraphStyle style) {
  osg::ref_ptr<osg::StateSet> stateSet = new osg::StateSet;
  stateSet->setDataVariance(osg::Object::STATIC);
  stateSet->setAttributeAndModes(material, osg::StateAttribute::ON);
  stateSet->setMode(GL_LIGHTING, style == GraphStyle::Placed ? osg::StateAttribute::ON
                                                             : osg::StateAttribute::OFF);
  return stateSet;
}

osg::ref_ptr<osg::Texture2D> createTexture(const Path& imageFile, bool mipmap) {
  osg::ref_ptr<osg::Image> image = new osg::Image;
  image->setWriteHint(osg::Image::EXTERNAL_FILE);
  // Only the bare name is kept. It is resolved against the folder of the node file, which
  // writeSceneFile sets as the database path.
  image->setFileName(imageFile.filename().string());

  osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
  texture->setFilter(osg::Texture::MIN_FILTER,
                     mipmap ? osg::Texture::LINEAR_MIPMAP_LINEAR : osg::Texture::LINEAR);
  // Lets a viewer drop its copy of the pixels once the texture has been handed to the graphics
  // card.
  texture->setUnRefImageDataAfterApply(true);
  texture->setResizeNonPowerOfTwoHint(true);
  texture->setImage(image);
  texture->setDataVariance(osg::Object::STATIC);
  return texture;
}

osg::Vec4 fillColour(const LodMeshWriterSettings& settings, GraphStyle style) {
  const auto [red, green, blue] = settings.untexturedColor;
  const double opacity = style == GraphStyle::Placed ? settings.untexturedOpacity : 1;
  // The fraction is cut off, not rounded: an opacity of 0.5 gives 127.5, so 127 is stored and the
  // final alpha is 127 / 255, about 0.498. The plain style is always opaque.
  const std::uint8_t alpha = truncateTo<std::int64_t>(opacity * kFullChannel).value_or(0);
  return osg::Vec4d(red, green, blue, alpha) / kFullChannel;
}

}  // namespace

NodeGraph::NodeGraph(const Setup& setup, const LodMeshWriterSettings& settings) : setup_(setup) {
  Name(*nodeGroup_, "_group");
  const auto white = createMaterial({1, 1, 1, 1});
  const auto fill = createMaterial(fillColour(settings, setup.style));
  // In the plain style a mesh without textures is white, and the configured colour is kept for the
  // bare faces of textured meshes. The placed style uses that colour for both.
  untexturedStateSet_ = createStateSet(IsPlaced() ? fill : white, setup.style);
  untexturedFaceStateSet_ = createStateSet(fill, setup.style);
  // The position in the list is the texture number that ConvertPart looks up, so the order must
  // follow the numbering of the texture files. The material is shared, while each texture needs a
  // state set of its own.
  for (std::size_t i = 0; i < setup.textureCount; ++i) {
    textureStateSets_.push_back(createStateSet(white, setup.style));
    textureStateSets_.back()->setTextureAttributeAndModes(
        0, createTexture(TextureFileName(setup.nodeFile, i), setup.mipmap));
  }
}

void NodeGraph::AddLeaf(MVSMesh& mesh) {
  if (const auto subgraph = ConvertMesh(mesh)) nodeGroup_->addChild(subgraph);
}

void NodeGraph::AddPagedLod(MVSMesh& mesh, const BoundingBox3D& box, double switchDiameter,
                            const std::vector<std::wstring>& childFiles) {
  // The size on screen is measured on the sphere around the whole box, not on the loaded children,
  // because the child files are only empty nodes here and would add nothing to a computed bound.
  const osg::BoundingSphere sphere(osg::BoundingBox(toOsg(box.min), toOsg(box.max)));
  const osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
  lod->setRangeMode(osg::LOD::PIXEL_SIZE_ON_SCREEN);
  lod->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
  lod->setCenter(sphere.center());
  lod->setRadius(sphere.radius());

  const auto subgraph = ConvertMesh(mesh);
  // A mesh with nothing to draw still takes the first place, with an empty node. With a switch
  // diameter of 500 it covers 0 to 500 pixels, and every child file takes over together from 500
  // on.
  lod->addChild(subgraph ? subgraph.get() : new osg::Node, 0, switchDiameter, "");
  for (const std::wstring& file : childFiles) {
    lod->addChild(new osg::Node, switchDiameter, kEndlessRange, toUTF8(file));
  }
  nodeGroup_->addChild(lod);
}

osg::ref_ptr<osg::Node> NodeGraph::Root() const {
  if (nodeGroup_->getNumChildren() > 1) return nodeGroup_;
  if (nodeGroup_->getNumChildren() == 1) return nodeGroup_->getChild(0);
  // The caller dereferences the root, so a file without any geometry gets an empty node rather
  // than null.
  osg::ref_ptr<osg::Node> empty = new osg::Node;
  Name(*empty, "_group");
  return empty;
}

// Does nothing in the plain style, so callers need not ask for the style first.
void NodeGraph::Name(osg::Object& object, const std::string& suffix) const {
  if (IsPlaced()) object.setName(setup_.tileName + suffix);
}

osg::ref_ptr<osg::Node> NodeGraph::ConvertMesh(MVSMesh& mesh) const {
  Eigen::Vector3d centre = Eigen::Vector3d::Zero();
  if (IsPlaced()) {
    // The normals are stored in the mesh itself, which is why it is not const. ConvertPart reads
    // them back, so they must exist before the first part is converted.
    mesh.ComputeVertexNormals(mesh.AddVertexNormalProperty(), Smoothing::OnePass);
    centre = mesh.BoundingBox().GetCenter();
  }
  const osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  for (const MeshPart& part : buildMeshParts(mesh)) {
    geode->addDrawable(ConvertPart(mesh, part, centre));
  }
  if (geode->getNumDrawables() == 0) return nullptr;
  if (!IsPlaced()) return geode;

  // Adds back the centre that ConvertPart takes off. With a centre of (1000, 20, 0), the point
  // (1010, 20, 5) is stored as (10, 0, 5) and moved back when drawn.
  const osg::ref_ptr<osg::MatrixTransform> transform =
      new osg::MatrixTransform(osg::Matrixd::translate(centre.x(), centre.y(), centre.z()));
  transform->addChild(geode);
  const std::string kind = mesh.FindTexturedUVMap() ? "_Texture" : "_UnTexture";
  Name(*geode, kind + "_geode");
  Name(*transform, kind + "_mt");
  return transform;
}

osg::ref_ptr<osg::Geometry> NodeGraph::ConvertPart(const MVSMesh& mesh, const MeshPart& part,
                                                   const Eigen::Vector3d& centre) const {
  osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
  geometry->setDataVariance(osg::Object::STATIC);
  // The indices count within the part's own positions, not within the mesh.
  geometry->addPrimitiveSet(
      new osg::DrawElementsUInt(GL_TRIANGLES, part.triangles.begin(), part.triangles.end()));

  const osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
  // The centre is subtracted in double precision, before toOsg narrows the result.
  for (const Eigen::Vector3d& point : part.positions) vertices->push_back(toOsg(point - centre));
  geometry->setVertexArray(vertices);

  if (IsPlaced() || setup_.normals) {
    const auto smooth = mesh.FindVertexNormalProperty();
    const osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    // Follows the part's list of mesh vertices to find the normals, which must come out one for
    // each position and in the same order to be bound per vertex.
    for (const VertexIndex vertex : part.meshVertices) {
      normals->push_back(IsPlaced() ? toOsg(smooth[vertex].cast<double>())
                                    : toOsg(mesh.ComputeVertexNormal(vertex)));
    }
    geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
  }

  if (part.texture != kNoTexture) {
    const osg::ref_ptr<osg::Vec2Array> texCoords = new osg::Vec2Array;
    for (const Eigen::Vector2f& uv : part.texCoords) texCoords->push_back({uv.x(), uv.y()});
    geometry->setTexCoordArray(0, texCoords);
    geometry->setStateSet(textureStateSets_[part.texture]);
    Name(*geometry, concat("_Texture_geom", part.texture));
  } else if (mesh.FindTexturedUVMap()) {
    // The mesh has textures, but these faces have none.
    geometry->setStateSet(untexturedFaceStateSet_);
    Name(*geometry, "_unTexture2_geom");
  } else {
    geometry->setStateSet(untexturedStateSet_);
    Name(*geometry, "_UnTexture_geom");
  }
  return geometry;
}

}  // namespace quiltmere::mvs
