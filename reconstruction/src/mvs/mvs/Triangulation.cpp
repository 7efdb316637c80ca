/*
 * Covers a polygon with triangles and adds them to a mesh. The rings are first cleaned and turned
 * the same way; a lone triangle is then used as it is, and anything else goes through the
 * OpenSceneGraph tessellator. The result is gathered in a `Triangulation` and reaches the mesh
 * only when it has triangles, so a failure leaves no stray vertices.
 */
#include "mvs/Triangulation.h"

#include <algorithm>
#include <deque>

#include <osg/TriangleIndexFunctor>
#include <osgUtil/Tessellator>

#include "foundation/text/Log.h"

namespace quiltmere::mvs {
namespace {

using core::LinearRing3D;

struct Triangulation {
  /// Receives the triangles of a fan, strip or list from OpenSceneGraph.
  void operator()(unsigned a, unsigned b, unsigned c) { triangles.push_back({a, b, c}); }

  // In full precision and in the polygon's own coordinates. The triangles index into this list.
  std::vector<Eigen::Vector3d> points;
  std::vector<std::array<unsigned, 3>> triangles;
};

/// The ring without repeated or closing points, counter-clockwise from above.
LinearRing3D toContour(LinearRing3D ring) {
  // `unique` also shortens a run of equal points at the end to one, so a single `pop_back` is
  // enough to open the ring: A, A, B, C, A, A becomes A, B, C, A and then A, B, C.
  ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  if (core::Polygon3D{ring, {}}.IsClockwiseXY()) std::reverse(ring.begin(), ring.end());
  return ring;
}

/// The tessellator works in floats, so it is given points relative to `centre`. It is fed contour
/// by contour: given a geometry, it would copy quads and triangular holes instead of cutting them.
Triangulation tessellatePolygon(const std::vector<LinearRing3D>& contours,
                                const Eigen::Vector3d& centre) {
  osg::TriangleIndexFunctor<Triangulation> result;
  // The tessellator keeps the addresses of its vertices, and `indexOf` is keyed by them. A deque
  // does not move its elements as it grows at the end; a vector would.
  std::deque<osg::Vec3> localPoints;
  std::map<const osg::Vec3*, GLuint> indexOf;

  const osg::ref_ptr<osgUtil::Tessellator> tessellator = new osgUtil::Tessellator;
  tessellator->beginTessellation();
  for (const LinearRing3D& contour : contours) {
    tessellator->beginContour();
    for (const Eigen::Vector3d& point : contour) {
      // Near 500000 neighbouring floats are 0.03125 apart, while an offset of some metres from the
      // centre keeps its fraction to about a millionth.
      const Eigen::Vector3f local = (point - centre).cast<float>();
      osg::Vec3* vertex = &localPoints.emplace_back(local.x(), local.y(), local.z());
      indexOf[vertex] = result.points.size();
      // The original point is kept, so the input vertices do not pass through the float rounding.
      result.points.push_back(point);
      tessellator->addVertex(vertex);
    }
    tessellator->endContour();
  }
  tessellator->endTessellation();

  for (const auto& primitive : tessellator->getPrimList()) {
    std::vector<GLuint> indices;
    for (const osg::Vec3* vertex : primitive->_vertices) {
      // Where contours cross, the tessellator makes vertices of its own.
      const auto [entry, isNew] = indexOf.try_emplace(vertex, result.points.size());
      // Such a vertex exists only as a local float point, so the centre is added back. Once
      // entered, it has the same index in every primitive that uses it.
      if (isNew) result.points.push_back(centre + Eigen::Vector3f(vertex->ptr()).cast<double>());
      indices.push_back(entry->second);
    }
    result.drawElements(primitive->_mode, indices.size(), indices.data());
  }
  // The functor derives from `Triangulation`, so this moves the points and triangles out of it.
  return std::move(result);
}

Triangulation triangulate(const core::Polygon3D& polygon) {
  std::vector<LinearRing3D> contours{toContour(polygon.externalRing)};
  for (const LinearRing3D& hole : polygon.internalRings) contours.push_back(toContour(hole));
  if (contours.front().size() < 3) return {};
  // `toContour` has already turned the ring counter-clockwise, so the order 0, 1, 2 faces upwards.
  if (contours.front().size() == 3 && contours.size() == 1) return {contours.front(), {{0, 1, 2}}};
  return tessellatePolygon(contours, polygon.GetBoundingBox().GetCenter());
}

bool isFinite(const LinearRing3D& ring) {
  // Tested as floats, because the tessellator gets floats: 1e39 is finite as a double but infinite
  // here.
  return std::all_of(ring.begin(), ring.end(),
                     [](const Eigen::Vector3d& point) { return point.cast<float>().allFinite(); });
}

void collectTriangles(const Triangulation& triangulation, MVSMesh& mesh) {
  // Must be read before vertices are added. With 10 stored vertices, the triangle 0, 1, 2 becomes
  // 10, 11, 12.
  const VertexIndex first = mesh.Surface().StoredCount(Element::Vertex);
  for (const Eigen::Vector3d& point : triangulation.points) mesh.AddVertex(point);
  for (const auto& [a, b, c] : triangulation.triangles) {
    mesh.AddFace(first + a, first + b, first + c);
  }
}

}  // namespace

void triangulatePolygon(const core::Polygon3D& polygon, MVSMesh& mesh) {
  const auto& holes = polygon.internalRings;
  const bool finite =
      isFinite(polygon.externalRing) && std::all_of(holes.begin(), holes.end(), isFinite);
  const Triangulation triangulation = finite ? triangulate(polygon) : Triangulation();
  if (triangulation.triangles.empty()) return logError("triangulate polygon Failed");
  collectTriangles(triangulation, mesh);
}

}  // namespace quiltmere::mvs
