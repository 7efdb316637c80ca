/*
 * Builds a binary glTF 1.0 file in memory. The builder's constructor does the whole conversion: as
 * it adds shaders, images and arrays to the binary body, it records their offsets in the JSON
 * tree, whose objects refer to one another by string ids. The free function then formats the
 * finished tree and joins header, JSON and body. The tree has to be complete before it is
 * formatted, and the body is taken out once.
 */
#include "mvs/lodmesh/cesium/Gltf1.h"

#include "foundation/storage/BinaryWriter.h"
#include "mvs/lodmesh/JsonDocument.h"
#include "mvs/lodmesh/cesium/Gltf1Technique.h"

namespace quiltmere::mvs {
namespace {

// Five fields of four bytes: magic, version, total length, JSON length and JSON format.
constexpr std::size_t kHeaderBytes = 20;
constexpr std::uint32_t kJsonContent = 0;
constexpr char kScene[] = "quiltmere_cesium_Scene";
constexpr char kBuffer[] = "binary_glTF";
constexpr char kPlainMaterial[] = "material";
/// Ends the ids of the untextured technique in a node that has the textured one too.
constexpr char kSecondTechniqueSuffix[] = "_color";

/// Fills the document and the binary body side by side.
class Gltf1Builder {
 public:
  Gltf1Builder(const GltfModel& model, Mipmaps mipmaps) : model_(model) {
    addTreeValue(document_, "scene", kScene);
    // An empty model gets a scene with one named node, and neither extensions nor buffer.
    if (model.parts.empty()) {
      AddScene();
      addTreeValue(document_, "nodes.node.name", "empty");
      return;
    }
    addTreeArray(document_, "extensionsUsed", {"KHR_binary_glTF", "CESIUM_RTC"});
    addTreeArray(document_, "extensions.CESIUM_RTC.center", model.centre);
    AddScene();
    addTreeArray(document_, "nodes.node.meshes", {"mesh"});
    if (!model.images.empty()) AddTexturedContent(mipmaps);
    if (model.HasUntexturedParts()) AddUntexturedContent();
    // Comes last, because AddView makes the body longer for each shader, image and array.
    addTreeValue(Member("buffers", kBuffer), "byteLength", body_.Size());
  }

  const Tree& Document() const { return document_; }
  std::string TakeBody() { return body_.TakeBytes(); }

 private:
  void AddScene() { addTreeArray(Member("scenes", kScene), "nodes", {"node"}); }

  void AddTexturedContent(Mipmaps mipmaps) {
    addTreeValue(document_, "samplers.sampler.minFilter",
                 mipmaps == Mipmaps::On ? gl::kLinearMipmapLinear : gl::kLinear);
    const std::string technique = AddTechnique(Gltf1Technique::Textured(), "");
    for (std::size_t texture = 0; texture < model_.images.size(); ++texture) {
      const std::string material = concat("material_", texture);
      // Groups the parts by texture: those of texture 0 and then image 0 enter the body, then
      // those of texture 1, and so on.
      AddParts(texture, material);
      addTreeValue(AddMaterial(material, technique), "values.tex", concat("texture_", texture));
      AddTexture(texture);
    }
  }

  void AddUntexturedContent() {
    // Without images this technique is named just technique. With them that id is taken, so this
    // one becomes technique_color, and its program and shaders get the same ending.
    const std::string technique = AddTechnique(Gltf1Technique::Untextured(),
                                               model_.images.empty() ? "" : kSecondTechniqueSuffix);
    AddParts(kNoTexture, kPlainMaterial);
    addTreeArray(AddMaterial(kPlainMaterial, technique), "values.color", kGltfPlainColour);
  }

  /// Gives the technique's id.
  std::string AddTechnique(const Gltf1Technique& technique, const std::string& suffix) {
    // Both references stay in use while other entries are added to the document, so adding must
    // not move existing nodes.
    Tree& node = Member("techniques", "technique" + suffix);
    Tree& program = Member("programs", "program" + suffix);
    Tree attributes, uniforms;
    // The attribute pos becomes parameters.pos, a_pos in the technique's attributes pointing to
    // pos, and a_pos in the program's list. The uniform mv becomes parameters.mv and u_mv, and the
    // program does not list it.
    for (const Gltf1Technique::Parameter& parameter : technique.parameters) {
      Tree& declaration = addChild(node, concat("parameters.", parameter.name));
      // A parameter without a semantic takes its value from the material, as tex and color do.
      if (!parameter.semantic.empty()) addTreeValue(declaration, "semantic", parameter.semantic);
      addTreeValue(declaration, "type", parameter.type);
      if (parameter.use == Gltf1Technique::Parameter::Use::Uniform) {
        addTreeValue(uniforms, concat("u_", parameter.name), parameter.name);
      } else {
        addTreeValue(attributes, concat("a_", parameter.name), parameter.name);
        addTreeValue(program, "attributes.", concat("a_", parameter.name));
      }
    }
    addTreeValue(node, "program", "program" + suffix);
    addTreeArray(node, "states.enable", {gl::kDepthTest, gl::kCullFace});
    addTreeValue(node, "attributes", attributes);
    addTreeValue(node, "uniforms", uniforms);

    AddShader(program, "vertexShader", suffix, gl::kVertexShader, technique.vertexShader);
    AddShader(program, "fragmentShader", suffix, gl::kFragmentShader, technique.fragmentShader);
    return "technique" + suffix;
  }

  // Stores the source in the binary body, and links it by ids: the program names the shader, and
  // the shader names its view. With the suffix _color the vertex shader's view is
  // bufferView_vertexShader_color.
  void AddShader(Tree& program, const std::string& role, const std::string& suffix, int type,
                 std::string_view source) {
    const std::string id = role + suffix, view = "bufferView_" + id;
    addTreeValue(program, role, id);
    Tree& shader = Member("shaders", id);
    addTreeValue(shader, "type", type);
    addTreeValue(shader, "extensions.KHR_binary_glTF.bufferView", view);
    AddView(view, source);
  }

  // Returns the new entry so that the caller can add the value that its technique expects, tex or
  // color.
  Tree& AddMaterial(const std::string& id, const std::string& technique) {
    Tree& material = Member("materials", id);
    addTreeValue(material, "technique", technique);
    return material;
  }

  void AddTexture(std::size_t index) {
    const GltfModel::Image& image = model_.images[index];
    // Readers rely on this spelling.
    const std::string view = concat("bufferView_imgage_", index);
    Tree& texture = Member("textures", concat("texture_", index));
    addTreeValue(texture, "format", gl::kRgb);
    addTreeValue(texture, "internalFormat", gl::kRgb);
    addTreeValue(texture, "sampler", "sampler");
    addTreeValue(texture, "source", concat("image_", index));

    Tree& binary =
        addChild(Member("images", concat("image_", index)), "extensions.KHR_binary_glTF");
    addTreeValue(binary, "bufferView", view);
    addTreeValue(binary, "mimeType", "image/jpeg");
    addTreeValue(binary, "height", image.height);
    addTreeValue(binary, "width", image.width);
    AddView(view, image.jpeg);
  }

  void AddParts(std::int32_t texture, const std::string& material) {
    for (std::size_t number = 0; number < model_.parts.size(); ++number) {
      // The ids come from the part's place in the model, so they stay unique although this runs
      // once per texture.
      if (model_.parts[number].texture == texture) AddGltf1Part(number, material);
    }
  }

  void AddGltf1Part(std::size_t number, const std::string& material) {
    const GltfMeshPart& part = model_.parts[number];
    // Part 3, if textured, gets pos_3, uv_3 and ind_3; with acc_ in front they name accessors, and
    // with bv_ views.
    const std::string positions = concat("pos_", number), indices = concat("ind_", number);
    const std::string shading = concat(part.IsTextured() ? "uv_" : "n_", number);

    Tree& primitive = addChild(document_, "meshes.mesh.primitives.");
    addTreeValue(primitive, "attributes.POSITION", "acc_" + positions);
    addTreeValue(primitive, part.IsTextured() ? "attributes.TEXCOORD_0" : "attributes.NORMAL",
                 "acc_" + shading);
    addTreeValue(primitive, "indices", "acc_" + indices);
    addTreeValue(primitive, "material", material);
    addTreeValue(primitive, "mode", gl::kTriangles);

    Tree& accessor = AddAccessor(positions, part.positions, gl::kArrayBuffer, gl::kFloat, "VEC3");
    addTreeArray(accessor, "min", part.bounds.min());
    addTreeArray(accessor, "max", part.bounds.max());
    if (part.IsTextured()) {
      AddAccessor(shading, part.texCoords, gl::kArrayBuffer, gl::kFloat, "VEC2");
    } else {
      AddAccessor(shading, part.normals, gl::kArrayBuffer, gl::kFloat, "VEC3");
    }
    AddAccessor(indices, part.indices, gl::kElementArrayBuffer, gl::kUnsignedShort, "SCALAR");
  }

  template <class Item>
  Tree& AddAccessor(const std::string& name, const std::vector<Item>& items, int target,
                    int componentType, const char* type) {
    const std::string_view bytes(reinterpret_cast<const char*>(items.data()),
                                 items.size() * sizeof(Item));
    addTreeValue(AddView("bv_" + name, bytes), "target", target);
    Tree& accessor = Member("accessors", "acc_" + name);
    addTreeValue(accessor, "bufferView", "bv_" + name);
    // Each accessor has a view of its own, so it starts at the view's first byte.
    addTreeValue(accessor, "byteOffset", 0);
    addTreeValue(accessor, "componentType", componentType);
    addTreeValue(accessor, "count", items.size());
    addTreeValue(accessor, "type", type);
    return accessor;
  }

  Tree& AddView(const std::string& id, std::string_view bytes) {
    Tree& view = Member("bufferViews", id);
    addTreeValue(view, "buffer", kBuffer);
    // The offset is the body's size before the bytes are added, so it must be read before the
    // write below.
    addTreeValue(view, "byteOffset", body_.Size());
    addTreeValue(view, "byteLength", bytes.size());
    body_.WriteBytes(bytes);
    return view;
  }

  /// A new object in one of the document's dictionaries.
  Tree& Member(std::string_view dictionary, std::string_view id) {
    return addChild(document_, concat(dictionary, '.', id));
  }

  const GltfModel& model_;
  Tree document_;
  BinaryWriter body_;
};

}  // namespace

std::optional<std::string> WriteBinaryGltf1(const GltfModel& model, Mipmaps mipmaps) {
  Gltf1Builder builder(model, mipmaps);
  const auto json = formatJson(builder.Document(), JsonLayout::Compact);
  if (!json) return std::nullopt;
  const std::string body = builder.TakeBody();

  BinaryWriter gltf;
  gltf.WriteBytes("glTF");
  gltf.Write<std::uint32_t>(1);
  // JSON of 300 bytes and a body of 1000 give 20 + 300 + 1000 = 1320. Views count their offsets
  // from the start of the body, so the JSON's length does not affect them.
  gltf.Write<std::uint32_t>(kHeaderBytes + json->size() + body.size());
  gltf.Write<std::uint32_t>(json->size());
  // The constant's type sets the width, so it has to remain a 32-bit integer.
  gltf.Write(kJsonContent);
  gltf.WriteBytes(*json);
  gltf.WriteBytes(body);
  return gltf.TakeBytes();
}

}  // namespace quiltmere::mvs
