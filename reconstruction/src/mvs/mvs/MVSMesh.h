#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

#include "foundation/platform/Path.h"
#include "mvs/MeshProperty.h"

namespace quiltmere::mvs {

using quiltmereSDK::BoundingBox3D;

/// The texture index of an untextured face, and the UV index of a corner without coordinates.
constexpr std::int32_t kNoTexture = -1;
constexpr std::int32_t kNoUV = -1;

/// A mesh counts v from the bottom of an image; this counts it from the top, as most viewers do.
inline Eigen::Vector2f flipV(const Eigen::Vector2f& uv) { return {uv.x(), 1 - uv.y()}; }

enum class Smoothing { None, OnePass };
enum class PlyCoordinates { Double, Float };
enum class MeshStorage {
  Plain,
  Enciphered,
  /// The text "compress", then a container that holds a 64-bit length and the gzipped file.
  CompressedAndEnciphered,
};

/// A triangle mesh with named properties and texture coordinates, which follow it through cropping.
/// It belongs to one thread at a time.
class MVSMesh {
 public:
  struct UVMap {
    /// (0, 0) for an index that is not in the list.
    Eigen::Vector2f UV(std::int32_t index) const {
      return HasUV(index) ? uvs[index] : Eigen::Vector2f::Zero().eval();
    }
    bool HasUV(std::int32_t index) const {
      return index >= 0 && static_cast<std::size_t>(index) < uvs.size();
    }

    /// For each face, an index into `textures`.
    PropertyMap<std::int32_t> faceTexture;
    /// The width and height of each texture. Writers use only their number.
    std::vector<std::array<std::int32_t, 2>> textures;
    /// For each halfedge, the index into `uvs` of the corner that it points to.
    PropertyMap<std::int32_t> uvIndex;
    std::vector<Eigen::Vector2f> uvs;
  };

  /// The sorted vertices of each triangle offered so far.
  using SeenFaces = std::set<std::array<VertexIndex, 3>>;

  /// The map that writers read.
  static std::string DefaultUVMapName() { return "uv_mapping0"; }
  static std::string NormalPropertyName() { return "v:normal"; }
  /// An optional 32-bit integer for each vertex, which mesh files keep.
  static std::string TypePropertyName() { return "v:type"; }

  MVSMesh() = default;
  /// Copying leaves `name` alone; moving takes it along.
  MVSMesh(const MVSMesh& other) { *this = other; }
  MVSMesh& operator=(const MVSMesh& other);
  MVSMesh(MVSMesh&& other) noexcept { *this = std::move(other); }
  MVSMesh& operator=(MVSMesh&& other) noexcept;

  const HalfedgeSurface& Surface() const { return surface_; }
  bool IsEmpty() const { return surface_.LiveCount(Element::Vertex) == 0; }
  /// The box around the live vertices.
  BoundingBox3D BoundingBox() const;

  /// Removes all elements, properties, UV maps and precision values.
  void Clear();

  VertexIndex AddVertex(const Eigen::Vector3d& point);
  void SetPoint(VertexIndex vertex, const Eigen::Vector3d& point) {
    surface_.SetPoint(vertex, point);
  }
  /// The new face's index, or -1: silently when a vertex repeats, and with an ERROR line when the
  /// surface refuses the triangle.
  std::int32_t AddFace(VertexIndex a, VertexIndex b, VertexIndex c);
  /// Also refuses, silently, three vertices that were offered before in any order.
  std::int32_t AddFace(VertexIndex a, VertexIndex b, VertexIndex c, SeenFaces& seenFaces);

  /// The property, and whether it is new. One of that name and type is returned as it is; one of
  /// another type is replaced.
  template <class T>
  std::pair<PropertyMap<T>, bool> AddProperty(Element kind, const std::string& key,
                                              const T& defaultValue, SplitPolicy policy) {
    if (const auto existing = FindProperty<T>(kind, key)) return {existing, false};
    auto& property = Properties(kind)[key] = std::make_shared<Property<T>>(defaultValue, policy);
    property->Resize(surface_.StoredCount(kind));
    return {PropertyMap<T>(property), true};
  }

  template <class T>
  PropertyMap<T> FindProperty(Element kind, const std::string& key) const {
    const Registry& registry = properties_[static_cast<int>(kind)];
    const auto found = registry.find(key);
    return found == registry.end() ? PropertyMap<T>() : PropertyMap<T>(found->second);
  }

  void RemoveProperty(Element kind, const std::string& key) { Properties(kind).erase(key); }

  PropertyMap<Eigen::Vector3f> AddVertexNormalProperty();
  PropertyMap<Eigen::Vector3f> FindVertexNormalProperty() const;

  /// Null when there is a map of that name.
  UVMap* AddUVMap(const std::string& key);
  UVMap* FindUVMap(const std::string& key);
  const UVMap* FindUVMap(const std::string& key) const;
  /// The default map, if it lists a texture; null for an untextured mesh.
  const UVMap* FindTexturedUVMap() const;
  void RemoveAllUVMaps();

  // Normals are unit vectors, or zero where there is no direction.

  Eigen::Vector3d ComputeFaceNormal(FaceIndex face) const;
  /// Every face around the vertex counts alike.
  Eigen::Vector3d ComputeVertexNormal(VertexIndex vertex) const;
  /// For all live vertices, in parallel. Faces count by their area.
  void ComputeVertexNormals(const PropertyMap<Eigen::Vector3f>& normals, Smoothing smoothing) const;

  /// Keeps what lies inside the box; faces in its sides go. An invalid box leaves no elements.
  bool CropToBox(const BoundingBox3D& box);
  /// Keeps the part where a x + b y + c z + d < 0. False, with nothing changed, when the mesh has
  /// the property "v:crop_side", which the cut needs for itself.
  bool CropByPlane(double a, double b, double c, double d);

  /// As those of `HalfedgeSurface`, with properties, precisions and UVs carried along.
  HalfedgeIndex SplitEdge(HalfedgeIndex halfedge, const Eigen::Vector3d& point);
  HalfedgeIndex SplitFace(HalfedgeIndex a, HalfedgeIndex b);

  /// The live elements and the default UV map, as binary PLY.
  bool WritePly(std::ostream& out, PlyCoordinates coordinates) const;
  /// Replaces the file; a failure leaves the previous one untouched.
  bool Save(const Path& path, PlyCoordinates coordinates, MeshStorage storage) const;

  std::wstring name;
  /// Sparse: a vertex without an entry has precision 0.
  std::map<VertexIndex, float> vertexPrecision;

 private:
  using Registry = std::map<std::string, std::shared_ptr<BaseProperty>>;

  Registry& Properties(Element kind) { return properties_[static_cast<int>(kind)]; }
  /// Gives every property one value for each stored element.
  void ResizeProperties();
  void RemoveAllElements();
  void AttachProperties(const std::string& key, UVMap& map);

  HalfedgeSurface surface_;
  /// One for each kind of element.
  std::array<Registry, 4> properties_;
  std::map<std::string, UVMap> uvMaps_;
};

}  // namespace quiltmere::mvs
