#include "mvs/lodmesh/collada/ColladaPlugin.h"

#include <ostream>

#include "foundation/text/TreeText.h"
#include "foundation/text/TreeTime.h"
#include "mvs/lodmesh/scenegraph/SceneContent.h"

namespace quiltmere::mvs {
namespace {

using Attributes = std::initializer_list<std::pair<const char*, std::string>>;

Tree& addElement(Tree& parent, const char* path, Attributes attributes = {}) {
  Tree& element = addChild(parent, path);
  for (const auto& [name, value] : attributes) {
    addTreeValue(element, concat("<xmlattr>.", name), value);
  }
  return element;
}

/// Keeps every bit of each number.
template <class Number>
std::string listOf(const Number* values, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    if constexpr (std::is_integral_v<Number>) {
      text += std::to_string(values[i]);
    } else {
      text += formatGeneral(values[i], std::numeric_limits<Number>::max_digits10);
    }
  }
  return text;
}

std::string toUri(std::string_view fileName) {
  constexpr std::string_view kUnreserved =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  std::string uri;
  for (const char byte : fileName) {
    const bool plain = kUnreserved.find(byte) != kUnreserved.npos;
    uri += plain ? std::string(1, byte) : formatString("%%%02X", static_cast<unsigned char>(byte));
  }
  return uri;
}

std::string materialId(std::size_t index) { return concat("material", index); }

void addAsset(Tree& collada) {
  Tree& asset = addElement(collada, "asset");
  const std::string now = formatIsoTime(utcNow()) + 'Z';
  addTreeValue(asset, "contributor.authoring_tool", "Quiltmere");
  addTreeValue(asset, "created", now);
  addTreeValue(asset, "modified", now);
  addElement(asset, "unit", {{"name", "meter"}, {"meter", "1"}});
  addTreeValue(asset, "up_axis", "Z_UP");
}

/// An effect reaches its image through a sampler and a surface; gives the sampler's name.
std::string addSampler(Tree& collada, Tree& profile, const std::string& id,
                       const std::string& imageFile) {
  Tree& image = addElement(collada, "library_images.image", {{"id", id + "-image"}});
  addTreeValue(image, "init_from", toUri(imageFile));
  Tree& surface = addElement(profile, "newparam", {{"sid", id + "-surface"}});
  addTreeValue(addElement(surface, "surface", {{"type", "2D"}}), "init_from", id + "-image");
  Tree& sampler = addElement(profile, "newparam", {{"sid", id + "-sampler"}});
  addTreeValue(sampler, "sampler2D.source", id + "-surface");
  return id + "-sampler";
}

void addMaterial(Tree& collada, const std::string& id, const SceneMaterial& material) {
  Tree& effect = addElement(collada, "library_effects.effect", {{"id", id + "-effect"}});
  Tree& profile = addElement(effect, "profile_COMMON");
  const bool textured = !material.imageFile.empty();
  const std::string sampler = textured ? addSampler(collada, profile, id, material.imageFile) : "";

  const std::string colour = listOf(material.colour.ptr(), osg::Vec4::num_components);
  Tree& lambert = addElement(addElement(profile, "technique", {{"sid", "common"}}), "lambert");
  addTreeValue(lambert, "ambient.color", colour);
  if (textured) {
    addElement(lambert, "diffuse.texture", {{"texture", sampler}, {"texcoord", "UV"}});
  } else {
    addTreeValue(lambert, "diffuse.color", colour);
  }
  if (material.colour.a() < 1) {
    addTreeValue(addElement(lambert, "transparent", {{"opaque", "A_ONE"}}), "color", colour);
    addTreeValue(lambert, "transparency.float", 1);
  }
  addElement(addElement(collada, "library_materials.material", {{"id", id}, {"name", id}}),
             "instance_effect", {{"url", '#' + id + "-effect"}});
}

/// `axes` has a letter for each component of the array's vectors. Gives the link to the source.
std::string addSource(Tree& mesh, const std::string& id, const osg::Array& array,
                      std::string_view axes) {
  const std::size_t count = array.getNumElements() * axes.size();
  Tree& source = addElement(mesh, "source", {{"id", id}});
  addElement(source, "float_array", {{"id", id + "-array"}, {"count", concat(count)}}).data() =
      listOf(static_cast<const float*>(array.getDataPointer()), count);
  Tree& accessor = addElement(source, "technique_common.accessor",
                              {{"source", '#' + id + "-array"},
                               {"count", concat(array.getNumElements())},
                               {"stride", concat(axes.size())}});
  for (const char axis : axes) {
    addElement(accessor, "param", {{"name", concat(axis)}, {"type", "float"}});
  }
  return '#' + id;
}

void addGeometry(Tree& collada, const std::string& id, const SceneNode& node) {
  Tree& mesh = addElement(
      addElement(collada, "library_geometries.geometry", {{"id", id}, {"name", node.name}}),
      "mesh");
  const std::string positions = addSource(mesh, id + "-positions", *node.positions, "XYZ");
  std::vector<std::pair<const char*, std::string>> inputs{{"VERTEX", '#' + id + "-vertices"}};
  if (node.normals) {
    inputs.emplace_back("NORMAL", addSource(mesh, id + "-normals", *node.normals, "XYZ"));
  }
  if (node.texCoords) {
    inputs.emplace_back("TEXCOORD", addSource(mesh, id + "-uvs", *node.texCoords, "ST"));
  }
  addElement(addElement(mesh, "vertices", {{"id", id + "-vertices"}}), "input",
             {{"semantic", "POSITION"}, {"source", positions}});

  Tree& triangles = addElement(
      mesh, "triangles",
      {{"count", concat(node.triangles.size() / 3)}, {"material", materialId(node.material)}});
  for (const auto& [semantic, source] : inputs) {
    addElement(triangles, "input",
               {{"semantic", semantic}, {"source", source}, {"offset", "0"}, {"set", "0"}});
  }
  addTreeValue(triangles, "p", listOf(node.triangles.data(), node.triangles.size()));
}

void addInstance(Tree& element, const std::string& geometryId, const SceneNode& node) {
  const std::string material = materialId(node.material);
  Tree& instance = addElement(element, "instance_geometry", {{"url", '#' + geometryId}});
  Tree& binding = addElement(instance, "bind_material.technique_common.instance_material",
                             {{"symbol", material}, {"target", '#' + material}});
  if (!node.texCoords) return;
  addElement(binding, "bind_vertex_input",
             {{"semantic", "UV"}, {"input_semantic", "TEXCOORD"}, {"input_set", "0"}});
}

void addNode(Tree& collada, Tree& parent, const std::string& id, const SceneNode& node) {
  Tree& element = addElement(parent, "node", {{"id", id}});
  if (!node.name.empty()) addTreeValue(element, "<xmlattr>.name", node.name);
  addTreeValue(element, "translate", listOf(node.translation.ptr(), osg::Vec3d::num_components));
  if (node.IsMesh()) {
    addGeometry(collada, id + "-geometry", node);
    addInstance(element, id + "-geometry", node);
  }
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    addNode(collada, element, concat(id, '-', i), node.children[i]);
  }
}

}  // namespace

ColladaPlugin::WriteResult ColladaPlugin::writeNode(const osg::Node& root, std::ostream& out,
                                                    const Options*) const {
  const SceneContent content = describeScene(root);
  Tree document;
  Tree& collada =
      addElement(document, "COLLADA",
                 {{"xmlns", "http://www.collada.org/2005/11/COLLADASchema"}, {"version", "1.4.1"}});
  addAsset(collada);
  for (std::size_t i = 0; i < content.materials.size(); ++i) {
    addMaterial(collada, materialId(i), content.materials[i]);
  }
  Tree& scene = addElement(collada, "library_visual_scenes.visual_scene", {{"id", "scene"}});
  addNode(collada, scene, "node", content.root);
  addElement(collada, "scene.instance_visual_scene", {{"url", "#scene"}});
  return out << formatXml(document) ? WriteResult::FILE_SAVED : WriteResult::ERROR_IN_WRITING_FILE;
}

}  // namespace quiltmere::mvs
