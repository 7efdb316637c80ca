#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <Eigen/Core>

namespace quiltmere::mvs {

enum class Element { Vertex, Halfedge, Edge, Face };

// Elements are numbered from 0 as they are made. A removed one keeps its number, which is never
// given out again. Edge e consists of the halfedges 2e and 2e + 1.
using ElementIndex = std::uint32_t;
using VertexIndex = ElementIndex;
using HalfedgeIndex = ElementIndex;
using EdgeIndex = ElementIndex;
using FaceIndex = ElementIndex;

constexpr ElementIndex kNoElement = ~ElementIndex{0};

/// The points and the connectivity of a manifold surface. It hides CGAL's `Surface_mesh`, whose
/// headers are too slow to compile in every user of a mesh.
class HalfedgeSurface {
 public:
  HalfedgeSurface();
  HalfedgeSurface(const HalfedgeSurface& other);
  HalfedgeSurface& operator=(const HalfedgeSurface& other);
  ~HalfedgeSurface();
  void Swap(HalfedgeSurface& other) noexcept { mesh_.swap(other.mesh_); }

  /// The number of elements, removed ones included: one more than the highest index.
  std::size_t StoredCount(Element kind) const;
  std::size_t LiveCount(Element kind) const;
  /// The elements that are not removed, in ascending order.
  std::vector<ElementIndex> Live(Element kind) const;

  const Eigen::Vector3d& Point(VertexIndex vertex) const;
  void SetPoint(VertexIndex vertex, const Eigen::Vector3d& point);

  static HalfedgeIndex FirstHalfedge(EdgeIndex edge) { return 2 * edge; }
  static HalfedgeIndex Opposite(HalfedgeIndex halfedge) { return halfedge ^ 1; }
  HalfedgeIndex Next(HalfedgeIndex halfedge) const;
  HalfedgeIndex Previous(HalfedgeIndex halfedge) const;
  VertexIndex Target(HalfedgeIndex halfedge) const;
  VertexIndex Source(HalfedgeIndex halfedge) const { return Target(Opposite(halfedge)); }
  /// `kNoElement` on the border.
  FaceIndex Face(HalfedgeIndex halfedge) const;

  /// The halfedges that point to a triangle's corners, and those corners, in the order given to
  /// `AddFace`.
  std::array<HalfedgeIndex, 3> Corners(FaceIndex face) const;
  std::array<VertexIndex, 3> Vertices(FaceIndex face) const;

  /// Calls `visit(halfedge)` for every halfedge that points to the vertex.
  template <class Visit>
  void ForEachIncoming(VertexIndex vertex, const Visit& visit) const {
    const HalfedgeIndex first = AnyIncoming(vertex);
    if (first == kNoElement) return;
    HalfedgeIndex halfedge = first;
    do {
      visit(halfedge);
      halfedge = Opposite(Next(halfedge));
    } while (halfedge != first);
  }

  VertexIndex AddVertex(const Eigen::Vector3d& point);
  /// `kNoElement` when a vertex is not live, or the surface would no longer be manifold.
  FaceIndex AddFace(VertexIndex a, VertexIndex b, VertexIndex c);
  /// Also removes the edges and vertices that this leaves without a face.
  void RemoveFace(FaceIndex face);
  /// Puts a new vertex on an edge; gives the halfedge to it, which `halfedge` then follows.
  HalfedgeIndex SplitEdge(HalfedgeIndex halfedge, const Eigen::Vector3d& point);
  /// Joins the targets of two halfedges of one face; gives the new halfedge that follows `a`. The
  /// new face lies on its other side.
  HalfedgeIndex SplitFace(HalfedgeIndex a, HalfedgeIndex b);

 private:
  struct Mesh;

  HalfedgeIndex AnyIncoming(VertexIndex vertex) const;

  std::unique_ptr<Mesh> mesh_;
};

}  // namespace quiltmere::mvs
