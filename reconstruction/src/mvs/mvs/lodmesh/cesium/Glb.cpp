/*
 * Turns a model into one binary glTF 2.0 container. A first pass assigns offsets and accessor
 * numbers to the model's arrays, a second formats the JSON from those numbers, and writing then
 * emits header, JSON chunk and binary chunk from the stored layout. The passes share their
 * numbering by position: accessor i reads view i, and image views follow the accessors' views.
 * Offsets are fixed before a byte is written, so writing has to repeat the same padding.
 */
#include "mvs/lodmesh/cesium/Glb.h"

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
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

// Rounds up to a multiple of 4: 5 gives 8, while 0 and 8 stay as they are.
std::uint64_t padded(std::uint64_t size) {
  return (size + kAlignment - 1) / kAlignment * kAlignment;
}

/// Lays out the single buffer, and remembers what the document must say about it. The buffer's
/// bytes are not copied: they are the model's own arrays, and the few that it makes, in order.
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
      // A braced list is evaluated from left to right, so the accessors are numbered in this
      // order: the first part gets 0, 1 and 2, the second 3, 4 and 5.
      primitives.push_back({AddIndices(part.indices),
                            AddFloats(part.positions, "VEC3", &part.bounds),
                            part.IsTextured() ? AddFloats(part.texCoords, "VEC2")
                                              : AddFloats(Keep(UnitNormals(part)), "VEC3")});
    }
    // Images follow the arrays and each other without padding.
    for (const GltfModel::Image& image : model.images) {
      // An image has a view but no accessor. With the parts done first, image i has view
      // accessors.size() + i, which is how WriteTextures finds it.
      views.push_back({size, image.jpeg.size(), 0});
      pieces.push_back({image.jpeg, false});
      size += image.jpeg.size();
    }
  }

  // glTF asks for normals of unit length, and a zero vector has no direction to scale, so it
  // becomes straight up in the Y-up frame. The model's own array stays unchanged, since this works
  // on a copy.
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
    const auto& wide = Keep(std::vector<std::uint32_t>(indices.begin(), indices.end()));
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
    // Three 16-bit indices take 6 bytes, so floats after them start at 8. The gap counts in the
    // size here, and WriteTo fills it because the piece is marked aligned.
    size = padded(size);
    const std::string_view bytes(reinterpret_cast<const char*>(items.data()),
                                 items.size() * sizeof(Item));
    views.push_back({size, bytes.size(), target});
    pieces.push_back({bytes, true});
    size += bytes.size();
    accessors.push_back({type, componentType, items.size(), bounds});
    return accessors.size() - 1;
  }

  /// Holds an array that the model does not, for as long as the buffer lives.
  template <class Item>
  const std::vector<Item>& Keep(std::vector<Item> items) {
    // The item type picks the deque. The reference stays valid through later additions, and so do
    // the views of its bytes.
    if constexpr (std::is_same_v<Item, std::uint32_t>) {
      return wideIndices.emplace_back(std::move(items));
    } else {
      return normals.emplace_back(std::move(items));
    }
  }

  struct Piece {
    std::string_view bytes;
    /// Whether it starts at a multiple of 4.
    bool aligned;
  };

  std::uint64_t size = 0;
  std::vector<Piece> pieces;
  std::vector<View> views;
  std::vector<Accessor> accessors;
  std::vector<Primitive> primitives;
  /// A deque, so that the arrays stay where they are as more come.
  std::deque<std::vector<std::uint32_t>> wideIndices;
  std::deque<std::vector<Eigen::Vector3f>> normals;
};

/// JSON text, written event by event as RapidJSON's writer would write it. That writer's stacks do
/// arithmetic on a null pointer as they first grow, which is undefined.
class JsonText {
 public:
  void StartObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void StartArray() { Open('['); }
  void EndArray() { Close(']'); }

  // The key goes through String, which writes any comma before it. The flag then keeps the value
  // from getting a comma of its own.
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
  // For two members a and b, key a finds the level empty and writes no comma, its value is exempt
  // through the flag, and key b then writes the comma. At the top level there is no entry to look
  // at.
  void BeginValue() {
    if (!afterKey_ && !firstInLevel_.empty()) {
      if (!firstInLevel_.back()) text_ += ',';
      firstInLevel_.back() = false;
    }
    afterKey_ = false;
  }

  void Open(char bracket) {
    // The comma belongs to the enclosing level, so this comes before the new level is pushed.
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

// Reads the finished buffer layout, and refers to model and buffer without owning them. Format
// moves the text out at the end, so one document serves one call.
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
    // The texture number is also the material number. With 3 images, textured parts use materials
    // 0 to 2 and the plain parts use 3, as WriteMaterials orders them.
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
        // The glTF default is 1, which would shade the surface as metal.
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
      // Image views have target 0 and leave the member out, since glTF means it for vertex and
      // index data alone.
      if (view.target != 0) Integer("target", view.target);
    });
    // The exact length, without the chunk's final padding; glTF lets the chunk be up to 3 bytes
    // longer.
    Objects("buffers", 1, [&](std::size_t) { Integer("byteLength", buffer_.size); });
  }

  void Integer(const char* key, std::uint64_t value) {
    json_.Key(key);
    json_.Uint64(value);
  }

  void Text(const char* key, const std::string& value) {
    json_.Key(key);
    json_.String(value);
  }

  // Floats widen to double before printing, so 0.1f appears as 0.10000000149011612, which reads
  // back as exactly the stored value. For the bounds this keeps min and max equal to the vertex
  // data.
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

}  // namespace

// Members are initialised in declaration order, so the buffer has to stay declared before the JSON
// that is built from it. Living behind Glb's pointer, the layout stays put when a Glb is moved.
struct Glb::Layout {
  explicit Layout(const GltfModel& model)
      : buffer(model), json(GlbDocument(model, buffer).Format()) {}

  GlbBuffer buffer;
  std::string json;
};

Glb::Glb(const GltfModel& model) : layout_(std::make_unique<Layout>(model)) {}

// Defined here because the pointer needs the complete Layout to destroy it. A moved-from Glb has
// no layout, so Size and WriteTo must not be called on it.
Glb::Glb(Glb&&) noexcept = default;
Glb& Glb::operator=(Glb&&) noexcept = default;
Glb::~Glb() = default;

// Known without writing. JSON of 101 bytes and a buffer of 10 give 12 + 16 + 104 + 12 = 144.
std::uint64_t Glb::Size() const {
  return kHeaderBytes + 2 * kChunkHeaderBytes + padded(layout_->json.size()) +
         padded(layout_->buffer.size);
}

void Glb::WriteTo(BinaryWriter& out) const {
  using namespace std::string_view_literals;
  // The chunks are aligned to the start of the GLB, wherever it begins.
  const std::uint64_t start = out.Size();
  // For a GLB that starts at byte 30, position 63 is 33 bytes in, so three fillers follow.
  const auto pad = [&](char filler) {
    while ((out.Size() - start) % kAlignment != 0) out.Write(filler);
  };
  out.WriteBytes("glTF");
  out.Write<std::uint32_t>(2);
  out.Write<std::uint32_t>(Size());
  // The chunk length counts the padding. Spaces fill the JSON chunk because they are legal JSON
  // whitespace.
  out.Write<std::uint32_t>(padded(layout_->json.size()));
  out.WriteBytes("JSON");
  out.WriteBytes(layout_->json);
  pad(' ');
  out.Write<std::uint32_t>(padded(layout_->buffer.size));
  // The sv suffix keeps the final zero byte; a conversion from a plain literal would stop before
  // it and give three bytes.
  out.WriteBytes("BIN\0"sv);
  for (const GlbBuffer::Piece& piece : layout_->buffer.pieces) {
    // The binary data starts at a multiple of 4 from the start, so padding the output here lands
    // on the offsets that Add assigned. Images are written without it, as their views follow
    // directly.
    if (piece.aligned) pad('\0');
    out.WriteBytes(piece.bytes);
  }
  pad('\0');
}

}  // namespace quiltmere::mvs
