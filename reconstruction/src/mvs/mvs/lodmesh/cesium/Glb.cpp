#include "mvs/lodmesh/cesium/Glb.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/internal/dtoa.h>

#include "General/Common/JsonWriter.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/text/Text.h"

namespace quiltmere::mvs {
namespace {

constexpr std::size_t kAlignment = 4;
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kChunkHeaderBytes = 8;
/// A part with fewer indices cannot use index 65535, which glTF reserves among 16-bit ones.
constexpr std::size_t kWideIndicesFrom = 65536;

/// Lays out the single buffer, and remembers what the document must say about it.
struct GlbBuffer {
  struct View {
    std::uint64_t offset;
    std::uint64_t length;
    /// 0 for an image.
    int target;
  };
  /// Accessor i reads view i.
  struct Accessor {
    const char* type;
    int componentType;
    std::size_t count;
    const Eigen::AlignedBox3f* bounds;
  };
  struct Primitive {
    std::size_t indices;
    std::size_t positions;
    /// Texture coordinates or normals.
    std::size_t shading;
  };

  explicit GlbBuffer(const GltfModel& model) {
    for (const GltfMeshPart& part : model.parts) {
      primitives.push_back({AddIndices(part.indices),
                            AddFloats(part.positions, "VEC3", &part.bounds),
                            part.IsTextured() ? AddFloats(part.texCoords, "VEC2")
                                              : AddFloats(UnitNormals(part), "VEC3")});
    }
    for (const GltfModel::Image& image : model.images) {
      views.push_back({bytes.Size(), image.jpeg.size(), 0});
      bytes.WriteBytes(image.jpeg);
    }
  }

  static std::vector<Eigen::Vector3f> UnitNormals(const GltfMeshPart& part) {
    std::vector<Eigen::Vector3f> normals = part.normals;
    for (Eigen::Vector3f& normal : normals) {
      if (normal.isZero()) normal = Eigen::Vector3f::UnitY();
    }
    return normals;
  }

  std::size_t AddIndices(const std::vector<std::uint16_t>& indices) {
    if (indices.size() < kWideIndicesFrom) {
      return Add(indices, gl::kElementArrayBuffer, "SCALAR", gl::kUnsignedShort);
    }
    const std::vector<std::uint32_t> wide(indices.begin(), indices.end());
    return Add(wide, gl::kElementArrayBuffer, "SCALAR", gl::kUnsignedInt);
  }

  template <class Vector>
  std::size_t AddFloats(const std::vector<Vector>& items, const char* type,
                        const Eigen::AlignedBox3f* bounds = nullptr) {
    return Add(items, gl::kArrayBuffer, type, gl::kFloat, bounds);
  }

  template <class Item>
  std::size_t Add(const std::vector<Item>& items, int target, const char* type, int componentType,
                  const Eigen::AlignedBox3f* bounds = nullptr) {
    bytes.PadTo(kAlignment);
    views.push_back({bytes.Size(), items.size() * sizeof(Item), target});
    bytes.WriteArray(items);
    accessors.push_back({type, componentType, items.size(), bounds});
    return accessors.size() - 1;
  }

  BinaryWriter bytes;
  std::vector<View> views;
  std::vector<Accessor> accessors;
  std::vector<Primitive> primitives;
};

/// JSON text, written event by event as RapidJSON's writer would write it. That writer's stacks do
/// arithmetic on a null pointer as they first grow, which is undefined.
class JsonText {
 public:
  void StartObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void StartArray() { Open('['); }
  void EndArray() { Close(']'); }

  void Key(std::string_view key) {
    String(key);
    text_ += ':';
    afterKey_ = true;
  }

  void String(std::string_view value) {
    BeginValue();
    text_ += '"';
    text_ += escapeJson(value, false);
    text_ += '"';
  }

  void Uint64(std::uint64_t value) {
    BeginValue();
    text_ += std::to_string(value);
  }

  void Int(int value) {
    BeginValue();
    text_ += std::to_string(value);
  }

  void Bool(bool value) {
    BeginValue();
    text_ += value ? "true" : "false";
  }

  /// The shortest text that reads back as the same double; JSON has no NaN, so that is null.
  void Double(double value) {
    BeginValue();
    if (!std::isfinite(value)) {
      text_ += "null";
      return;
    }
    constexpr std::size_t kLongestDouble = 32;
    char buffer[kLongestDouble];
    text_.append(buffer, rapidjson::internal::dtoa(value, buffer));
  }

  std::string Take() { return std::move(text_); }

 private:
  void BeginValue() {
    if (!afterKey_ && !firstInLevel_.empty()) {
      if (!firstInLevel_.back()) text_ += ',';
      firstInLevel_.back() = false;
    }
    afterKey_ = false;
  }

  void Open(char bracket) {
    BeginValue();
    text_ += bracket;
    firstInLevel_.push_back(true);
  }

  void Close(char bracket) {
    firstInLevel_.pop_back();
    text_ += bracket;
  }

  std::string text_;
  /// One for each open object or array: whether nothing has been written in it yet.
  std::vector<bool> firstInLevel_;
  bool afterKey_ = false;
};

class GlbDocument {
 public:
  GlbDocument(const GltfModel& model, const GlbBuffer& buffer) : model_(model), buffer_(buffer) {}

  std::string Format() {
    json_.StartObject();
    WriteAsset();
    WriteScene();
    // glTF allows neither an empty array nor a mesh without primitives.
    if (!model_.parts.empty()) {
      WriteMesh();
      WriteMaterials();
      WriteTextures();
      WriteAccessors();
      WriteBuffer();
    }
    json_.EndObject();
    return json_.Take();
  }

 private:
  void WriteAsset() {
    Object("asset", [&] {
      Text("generator", "QUILTMERE2GLTF");
      Text("version", "2.0");
    });
    Array("extensionsUsed", [&] { json_.String("CESIUM_RTC"); });
    Object("extensions", [&] { Object("CESIUM_RTC", [&] { Numbers("center", model_.centre); }); });
  }

  void WriteScene() {
    Integer("scene", 0);
    Objects("scenes", 1, [&](std::size_t) { Array("nodes", [&] { json_.Int(0); }); });
    Objects("nodes", 1, [&](std::size_t) {
      if (!model_.parts.empty()) Integer("mesh", 0);
    });
  }

  void WriteMesh() {
    Objects("meshes", 1, [&](std::size_t) {
      Text("name", model_.name);
      Objects("primitives", model_.parts.size(), [&](std::size_t i) { WritePrimitive(i); });
    });
  }

  void WritePrimitive(std::size_t index) {
    const GltfMeshPart& part = model_.parts[index];
    const GlbBuffer::Primitive& accessors = buffer_.primitives[index];
    Object("attributes", [&] {
      Integer("POSITION", accessors.positions);
      Integer(part.IsTextured() ? "TEXCOORD_0" : "NORMAL", accessors.shading);
    });
    Integer("indices", accessors.indices);
    Integer("material", part.IsTextured() ? part.texture : model_.images.size());
    Integer("mode", gl::kTriangles);
  }

  /// One for each texture, then the plain one.
  void WriteMaterials() {
    const std::size_t count = model_.images.size() + (model_.HasUntexturedParts() ? 1 : 0);
    Objects("materials", count, [&](std::size_t i) {
      const bool textured = i < model_.images.size();
      Text("name", textured ? concat("material_", i) : "material_color");
      Object("pbrMetallicRoughness", [&] {
        if (textured) {
          Object("baseColorTexture", [&] { Integer("index", i); });
        } else {
          Numbers("baseColorFactor", kGltfPlainColour);
        }
        Integer("metallicFactor", 0);
      });
      json_.Key("doubleSided");
      json_.Bool(true);
    });
  }

  void WriteTextures() {
    if (model_.images.empty()) return;
    Objects("samplers", 1, [&](std::size_t) {
      for (const char* filter : {"magFilter", "minFilter"}) Integer(filter, gl::kLinear);
      for (const char* wrap : {"wrapS", "wrapT"}) Integer(wrap, gl::kClampToEdge);
    });
    Objects("textures", model_.images.size(), [&](std::size_t i) {
      Integer("sampler", 0);
      Integer("source", i);
    });
    Objects("images", model_.images.size(), [&](std::size_t i) {
      Integer("bufferView", buffer_.accessors.size() + i);
      Text("mimeType", "image/jpeg");
    });
  }

  void WriteAccessors() {
    Objects("accessors", buffer_.accessors.size(), [&](std::size_t i) {
      const GlbBuffer::Accessor& accessor = buffer_.accessors[i];
      Integer("bufferView", i);
      Integer("componentType", accessor.componentType);
      Integer("count", accessor.count);
      Text("type", accessor.type);
      if (!accessor.bounds) return;
      Numbers("min", accessor.bounds->min());
      Numbers("max", accessor.bounds->max());
    });
  }

  void WriteBuffer() {
    Objects("bufferViews", buffer_.views.size(), [&](std::size_t i) {
      const GlbBuffer::View& view = buffer_.views[i];
      Integer("buffer", 0);
      Integer("byteOffset", view.offset);
      Integer("byteLength", view.length);
      if (view.target != 0) Integer("target", view.target);
    });
    Objects("buffers", 1, [&](std::size_t) { Integer("byteLength", buffer_.bytes.Size()); });
  }

  void Integer(const char* key, std::uint64_t value) {
    json_.Key(key);
    json_.Uint64(value);
  }

  void Text(const char* key, const std::string& value) {
    json_.Key(key);
    json_.String(value);
  }

  template <class Values>
  void Numbers(const char* key, const Values& values) {
    Array(key, [&] {
      for (const double value : values) json_.Double(value);
    });
  }

  template <class Body>
  void Object(const char* key, const Body& writeMembers) {
    json_.Key(key);
    json_.StartObject();
    writeMembers();
    json_.EndObject();
  }

  template <class Body>
  void Array(const char* key, const Body& writeItems) {
    json_.Key(key);
    json_.StartArray();
    writeItems();
    json_.EndArray();
  }

  template <class Body>
  void Objects(const char* key, std::size_t count, const Body& writeMembersOf) {
    Array(key, [&] {
      for (std::size_t i = 0; i < count; ++i) {
        json_.StartObject();
        writeMembersOf(i);
        json_.EndObject();
      }
    });
  }

  const GltfModel& model_;
  const GlbBuffer& buffer_;
  JsonText json_;
};

std::size_t padded(std::size_t size) { return (size + kAlignment - 1) / kAlignment * kAlignment; }

void writeChunk(BinaryWriter& glb, std::string_view type, const std::string& content, char filler) {
  glb.Write<std::uint32_t>(padded(content.size()));
  glb.WriteBytes(type);
  glb.WriteBytes(content);
  glb.PadTo(kAlignment, filler);
}

}  // namespace

std::string encodeGlb(const GltfModel& model) {
  using namespace std::string_view_literals;
  GlbBuffer buffer(model);
  const std::string json = GlbDocument(model, buffer).Format();
  const std::string binary = buffer.bytes.TakeBytes();

  BinaryWriter glb;
  glb.WriteBytes("glTF");
  glb.Write<std::uint32_t>(2);
  glb.Write<std::uint32_t>(kHeaderBytes + 2 * kChunkHeaderBytes + padded(json.size()) +
                           padded(binary.size()));
  writeChunk(glb, "JSON", json, ' ');
  writeChunk(glb, "BIN\0"sv, binary, '\0');
  return glb.TakeBytes();
}

}  // namespace quiltmere::mvs
