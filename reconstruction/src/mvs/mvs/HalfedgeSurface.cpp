/*
 * Wraps a CGAL surface mesh behind plain integer indices: an index going in is turned into CGAL's
 * typed index, and the result comes back through `idx()`. CGAL's null index is the largest 32-bit
 * number, so it arrives as `kNoElement` without a special case. Queries read the one mesh each
 * object owns, while adding, splitting and removing change it in place. Numbers stay valid through
 * those changes, but references to points may not.
 */
#include "mvs/HalfedgeSurface.h"

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/Euler_operations.h>

namespace quiltmere::mvs {
namespace {

/// CGAL copies default-made points, and Eigen would leave those uninitialised.
struct StoredPoint {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();
};

using SurfaceMesh = CGAL::Surface_mesh<StoredPoint>;
using V = SurfaceMesh::Vertex_index;
using H = SurfaceMesh::Halfedge_index;
using F = SurfaceMesh::Face_index;

template <class Range>
std::vector<ElementIndex> indicesOf(const Range& range) {
  std::vector<ElementIndex> indices;
  indices.reserve(range.size());
  for (const auto element : range) indices.push_back(element.idx());
  return indices;
}

}  // namespace

// Defined only here, so whatever needs the complete type, such as the destructor, has to be in
// this file too.
struct HalfedgeSurface::Mesh {
  SurfaceMesh cgal;
};

HalfedgeSurface::HalfedgeSurface() : mesh_(std::make_unique<Mesh>()) {
  // A reused index would inherit the property values of the removed element.
  mesh_->cgal.set_recycle_garbage(false);
}

// Delegates first because the assignment writes into a mesh that must already exist.
HalfedgeSurface::HalfedgeSurface(const HalfedgeSurface& other) : HalfedgeSurface() {
  *this = other;
}

HalfedgeSurface& HalfedgeSurface::operator=(const HalfedgeSurface& other) {
  mesh_->cgal = other.mesh_->cgal;
  return *this;
}

HalfedgeSurface::~HalfedgeSurface() = default;

std::size_t HalfedgeSurface::StoredCount(Element kind) const {
  const SurfaceMesh& cgal = mesh_->cgal;
  if (kind == Element::Vertex) return cgal.num_vertices();
  if (kind == Element::Face) return cgal.num_faces();
  return kind == Element::Edge ? cgal.num_edges() : cgal.num_halfedges();
}

// Differs from `StoredCount` once something is removed: with one of four vertices gone this gives
// 3, the other 4.
std::size_t HalfedgeSurface::LiveCount(Element kind) const {
  const SurfaceMesh& cgal = mesh_->cgal;
  if (kind == Element::Vertex) return cgal.number_of_vertices();
  if (kind == Element::Face) return cgal.number_of_faces();
  return kind == Element::Edge ? cgal.number_of_edges() : cgal.number_of_halfedges();
}

std::vector<ElementIndex> HalfedgeSurface::Live(Element kind) const {
  const SurfaceMesh& cgal = mesh_->cgal;
  if (kind == Element::Vertex) return indicesOf(cgal.vertices());
  if (kind == Element::Face) return indicesOf(cgal.faces());
  return kind == Element::Edge ? indicesOf(cgal.edges()) : indicesOf(cgal.halfedges());
}

// The reference points into the mesh's own storage, so adding a vertex may leave it dangling.
const Eigen::Vector3d& HalfedgeSurface::Point(VertexIndex vertex) const {
  return mesh_->cgal.point(V(vertex)).position;
}

void HalfedgeSurface::SetPoint(VertexIndex vertex, const Eigen::Vector3d& point) {
  mesh_->cgal.point(V(vertex)).position = point;
}

HalfedgeIndex HalfedgeSurface::Next(HalfedgeIndex halfedge) const {
  return mesh_->cgal.next(H(halfedge)).idx();
}

HalfedgeIndex HalfedgeSurface::Previous(HalfedgeIndex halfedge) const {
  return mesh_->cgal.prev(H(halfedge)).idx();
}

VertexIndex HalfedgeSurface::Target(HalfedgeIndex halfedge) const {
  return mesh_->cgal.target(H(halfedge)).idx();
}

FaceIndex HalfedgeSurface::Face(HalfedgeIndex halfedge) const {
  return mesh_->cgal.face(H(halfedge)).idx();
}

// `kNoElement` for a vertex without edges, which ends `ForEachIncoming` before its first step.
HalfedgeIndex HalfedgeSurface::AnyIncoming(VertexIndex vertex) const {
  return mesh_->cgal.halfedge(V(vertex)).idx();
}

// Takes three steps whatever the face, so a face that `SplitEdge` left with four sides must go
// through `SplitFace` first.
std::array<HalfedgeIndex, 3> HalfedgeSurface::Corners(FaceIndex face) const {
  const HalfedgeIndex first = mesh_->cgal.halfedge(F(face)).idx();
  const HalfedgeIndex second = Next(first);
  return {first, second, Next(second)};
}

std::array<VertexIndex, 3> HalfedgeSurface::Vertices(FaceIndex face) const {
  const auto [a, b, c] = Corners(face);
  return {Target(a), Target(b), Target(c)};
}

VertexIndex HalfedgeSurface::AddVertex(const Eigen::Vector3d& point) {
  return mesh_->cgal.add_vertex({point}).idx();
}

FaceIndex HalfedgeSurface::AddFace(VertexIndex a, VertexIndex b, VertexIndex c) {
  SurfaceMesh& cgal = mesh_->cgal;
  for (const VertexIndex vertex : {a, b, c}) {
    // The range test comes first, as `is_removed` may only be asked about a stored index; it also
    // catches `kNoElement`.
    if (vertex >= cgal.num_vertices() || cgal.is_removed(V(vertex))) return kNoElement;
  }
  return cgal.add_face(V(a), V(b), V(c)).idx();
}

void HalfedgeSurface::RemoveFace(FaceIndex face) {
  CGAL::Euler::remove_face(mesh_->cgal.halfedge(F(face)), mesh_->cgal);
}

// With `halfedge` running from A to B and N the new vertex, the result runs from A to N and
// `halfedge` keeps its number but now runs from N to B.
HalfedgeIndex HalfedgeSurface::SplitEdge(HalfedgeIndex halfedge, const Eigen::Vector3d& point) {
  const StoredPoint stored{point};  // `point` may be one of ours, and move when they grow.
  const H toNewVertex = CGAL::Euler::split_edge(H(halfedge), mesh_->cgal);
  mesh_->cgal.point(mesh_->cgal.target(toNewVertex)) = stored;
  return toNewVertex.idx();
}

// The two must differ and not follow each other, or the new edge would double an existing one.
// After N splits side AB of triangle ABC, passing the halfedges to N and to C leaves the triangles
// NCA and NBC.
HalfedgeIndex HalfedgeSurface::SplitFace(HalfedgeIndex a, HalfedgeIndex b) {
  return CGAL::Euler::split_face(H(a), H(b), mesh_->cgal).idx();
}

}  // namespace quiltmere::mvs
