/*
 * Keeps a mesh's halfedge surface, its registries of named properties and its UV maps in step.
 * Whatever adds or drops elements here ends in ResizeProperties, which gives the registered
 * properties one value for each stored element. The face and halfedge indices of a UV map live in
 * those registries, under names made from its key, so copying, adding and removing maps goes
 * through the property functions too.
 */
#include "mvs/MVSMesh.h"

#include <algorithm>

#include "foundation/text/Log.h"

namespace quiltmere::mvs {
namespace {

constexpr std::int32_t kRefused = -1;
constexpr char kFaceTexturePrefix[] = "f:uvmap:";
constexpr char kUVIndexPrefix[] = "h:uvcoords:";

}  // namespace

MVSMesh& MVSMesh::operator=(const MVSMesh& other) {
  if (this == &other) return *this;
  surface_ = other.surface_;
  properties_ = other.properties_;
  for (Registry& registry : properties_) {
    // The copied registries still share their property objects with `other`; without the clones, a
    // write to one mesh would show in both.
    for (auto& [key, property] : registry) property = property->Clone();
  }
  uvMaps_ = other.uvMaps_;
  // The copied handles still refer to the properties of `other`. AddProperty finds the clones by
  // name and type and returns them with their values, so this must follow the cloning.
  for (auto& [key, map] : uvMaps_) AttachProperties(key, map);
  vertexPrecision = other.vertexPrecision;
  return *this;
}

MVSMesh& MVSMesh::operator=(MVSMesh&& other) noexcept {
  surface_.Swap(other.surface_);
  properties_.swap(other.properties_);
  uvMaps_.swap(other.uvMaps_);
  name.swap(other.name);
  vertexPrecision.swap(other.vertexPrecision);
  return *this;
}

BoundingBox3D MVSMesh::BoundingBox() const {
  BoundingBox3D box;
  for (const VertexIndex vertex : surface_.Live(Element::Vertex)) {
    box.Extend(surface_.Point(vertex));
  }
  return box;
}

void MVSMesh::Clear() {
  RemoveAllElements();
  uvMaps_.clear();
  properties_ = {};
}

void MVSMesh::RemoveAllElements() {
  // The temporary takes the old elements and goes at the end of the statement. The resizing then
  // empties the properties but leaves them registered, and the UV maps stay.
  HalfedgeSurface().Swap(surface_);
  ResizeProperties();
  vertexPrecision.clear();
}

void MVSMesh::ResizeProperties() {
  for (const Element kind : {Element::Vertex, Element::Halfedge, Element::Edge, Element::Face}) {
    for (auto& [key, property] : Properties(kind)) property->Resize(surface_.StoredCount(kind));
  }
}

VertexIndex MVSMesh::AddVertex(const Eigen::Vector3d& point) {
  const VertexIndex vertex = surface_.AddVertex(point);
  ResizeProperties();
  return vertex;
}

std::int32_t MVSMesh::AddFace(VertexIndex a, VertexIndex b, VertexIndex c) {
  if (a == b || b == c || a == c) return kRefused;
  const FaceIndex face = surface_.AddFace(a, b, c);
  ResizeProperties();
  if (face != kNoElement) return static_cast<std::int32_t>(face);
  logError("Add Face Failed");
  return kRefused;
}

std::int32_t MVSMesh::AddFace(VertexIndex a, VertexIndex b, VertexIndex c, SeenFaces& seenFaces) {
  std::array<VertexIndex, 3> sorted{a, b, c};
  std::sort(sorted.begin(), sorted.end());
  // The triangle is recorded before AddFace tries it, so one that is refused there is still
  // skipped later. After (4, 7, 9), an offer of (9, 4, 7) sorts to the same key.
  return seenFaces.insert(sorted).second ? AddFace(a, b, c) : kRefused;
}

PropertyMap<Eigen::Vector3f> MVSMesh::AddVertexNormalProperty() {
  return AddProperty<Eigen::Vector3f>(Element::Vertex, NormalPropertyName(),
                                      Eigen::Vector3f::Zero(), SplitPolicy::CopyAtEnds)
      .first;
}

PropertyMap<Eigen::Vector3f> MVSMesh::FindVertexNormalProperty() const {
  return FindProperty<Eigen::Vector3f>(Element::Vertex, NormalPropertyName());
}

MVSMesh::UVMap* MVSMesh::AddUVMap(const std::string& key) {
  const auto [entry, isNew] = uvMaps_.try_emplace(key);
  // An existing map is left as it was. A new one keeps its address while others are added, because
  // std::map does not move its entries.
  if (!isNew) return nullptr;
  AttachProperties(key, entry->second);
  return &entry->second;
}

void MVSMesh::AttachProperties(const std::string& key, UVMap& map) {
  map.faceTexture = AddProperty(Element::Face, kFaceTexturePrefix + key, kNoTexture,
                                SplitPolicy::InterpolateAndInherit)
                        .first;
  map.uvIndex =
      AddProperty(Element::Halfedge, kUVIndexPrefix + key, kNoUV, SplitPolicy::CopyAtEnds).first;
}

MVSMesh::UVMap* MVSMesh::FindUVMap(const std::string& key) {
  return const_cast<UVMap*>(std::as_const(*this).FindUVMap(key));
}

const MVSMesh::UVMap* MVSMesh::FindUVMap(const std::string& key) const {
  const auto found = uvMaps_.find(key);
  return found == uvMaps_.end() ? nullptr : &found->second;
}

const MVSMesh::UVMap* MVSMesh::FindTexturedUVMap() const {
  const UVMap* map = FindUVMap(DefaultUVMapName());
  return map && !map->textures.empty() ? map : nullptr;
}

void MVSMesh::RemoveAllUVMaps() {
  // The property names are built from the keys, so the maps themselves are cleared last.
  for (const auto& [key, map] : uvMaps_) {
    RemoveProperty(Element::Face, kFaceTexturePrefix + key);
    RemoveProperty(Element::Halfedge, kUVIndexPrefix + key);
  }
  uvMaps_.clear();
}

}  // namespace quiltmere::mvs
