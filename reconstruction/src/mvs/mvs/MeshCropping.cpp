/*
 * Cuts a triangle mesh down to one side of a plane, or to a box by cutting with its six sides in
 * turn. Each live vertex is first marked with its side, edges that run from one side to the other
 * are split on the plane together with their triangles, and faces without a vertex inside are then
 * removed. The marks are a temporary vertex property, so they grow with the mesh while it is being
 * cut.
 */
#include <algorithm>

#include "mvs/MVSMesh.h"

namespace quiltmere::mvs {
namespace {

constexpr char kSideProperty[] = "v:crop_side";

enum class Side { Inside = -1, OnPlane = 0, Outside = 1 };

struct Plane {
  double Evaluate(const Eigen::Vector3d& point) const { return normal.dot(point) + offset; }

  Side SideOf(const Eigen::Vector3d& point) const {
    const double value = Evaluate(point);
    return value < 0 ? Side::Inside : value > 0 ? Side::Outside : Side::OnPlane;
  }

  /// Where the plane meets the segment between two points on its two sides.
  Eigen::Vector3d Crossing(const Eigen::Vector3d& from, const Eigen::Vector3d& to) const {
    // The two values have opposite signs, so the weight is a share of the way: -1 and 3 give -1 /
    // -4 = 0.25.
    const double weight = Evaluate(from) / (Evaluate(from) - Evaluate(to));
    Eigen::Vector3d point = from + (to - from) * weight;
    if (!point.allFinite()) return (from + to) / 2;
    // Rounding must not leave the cut outside a box, nor a gap between neighbouring boxes.
    int axis = 0;
    normal.cwiseAbs().maxCoeff(&axis);
    // Only a plane across one axis has a fixed coordinate to snap to. For -x + 2 = 0 it is -2 / -1
    // = 2.
    if ((normal.array() != 0).count() == 1) point[axis] = -offset / normal[axis];
    return point;
  }

  Eigen::Vector3d normal;
  double offset;
};

/// Splits an edge and the triangles on both its sides.
void cutEdge(MVSMesh& mesh, HalfedgeIndex halfedge, const Eigen::Vector3d& point) {
  const HalfedgeSurface& surface = mesh.Surface();
  const HalfedgeIndex forward = mesh.SplitEdge(halfedge, point);
  for (const HalfedgeIndex toPoint : {forward, surface.Opposite(halfedge)}) {
    if (surface.Face(toPoint) == kNoElement) continue;
    // The split edge has made this triangle a quad. Two steps on from the new point lies the
    // corner opposite the edge, and joining them gives two triangles again.
    mesh.SplitFace(toPoint, surface.Next(surface.Next(toPoint)));
  }
}

void cutCrossingEdges(MVSMesh& mesh, const Plane& plane, const PropertyMap<Side>& sides) {
  const HalfedgeSurface& surface = mesh.Surface();
  for (const EdgeIndex edge : surface.Live(Element::Edge)) {
    const HalfedgeIndex halfedge = surface.FirstHalfedge(edge);
    const VertexIndex from = surface.Source(halfedge);
    const VertexIndex to = surface.Target(halfedge);
    // Only -1 times 1 is negative. An edge that touches the plane with an end gives 0 and stays
    // whole, and so do the edges that the cuts add.
    if (static_cast<int>(sides[from]) * static_cast<int>(sides[to]) < 0) {
      cutEdge(mesh, halfedge, plane.Crossing(surface.Point(from), surface.Point(to)));
    }
  }
}

}  // namespace

bool MVSMesh::CropToBox(const BoundingBox3D& box) {
  if (!box.IsValid()) {
    RemoveAllElements();
    return true;
  }
  // The signs make the inside negative: with min.x = 2, a point at x = 5 gives -5 + 2 = -3.
  return CropByPlane(-1, 0, 0, box.min.x()) && CropByPlane(1, 0, 0, -box.max.x()) &&
         CropByPlane(0, -1, 0, box.min.y()) && CropByPlane(0, 1, 0, -box.max.y()) &&
         CropByPlane(0, 0, -1, box.min.z()) && CropByPlane(0, 0, 1, -box.max.z());
}

bool MVSMesh::CropByPlane(double a, double b, double c, double d) {
  if (Properties(Element::Vertex).count(kSideProperty) != 0) return false;
  const Plane plane{{a, b, c}, d};
  // OnPlane is the default value because vertices made by the cuts lie on the plane.
  const PropertyMap<Side> sides =
      AddProperty(Element::Vertex, kSideProperty, Side::OnPlane, SplitPolicy::Default).first;
  for (const VertexIndex vertex : surface_.Live(Element::Vertex)) {
    sides[vertex] = plane.SideOf(surface_.Point(vertex));
  }

  cutCrossingEdges(*this, plane, sides);
  const auto isInside = [&](VertexIndex vertex) { return sides[vertex] == Side::Inside; };
  for (const FaceIndex face : surface_.Live(Element::Face)) {
    const auto vertices = surface_.Vertices(face);
    // No triangle straddles the plane any more, so one vertex inside means that the others are
    // inside or on it.
    if (std::none_of(vertices.begin(), vertices.end(), isInside)) surface_.RemoveFace(face);
  }
  RemoveProperty(Element::Vertex, kSideProperty);
  return true;
}

}  // namespace quiltmere::mvs
