/*
 * Computes unit normals for single faces, for single vertices and for all live vertices at once.
 * The variant for all vertices weights faces by area and can then average each normal with those
 * of its neighbours, in a second parallel pass that starts from the finished results of the first.
 */
#include <Eigen/Geometry>

#include "foundation/Parallel.h"
#include "mvs/MVSMesh.h"

// Eigen's normalized() leaves a zero vector as it is, which is the result wanted here.

namespace quiltmere::mvs {
namespace {

constexpr std::size_t kVerticesPerTask = 4096;

Eigen::Vector3f areaWeightedNormal(const HalfedgeSurface& surface, VertexIndex vertex) {
  const Eigen::Vector3d& point = surface.Point(vertex);
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  surface.ForEachIncoming(vertex, [&](HalfedgeIndex incoming) {
    if (surface.Face(incoming) == kNoElement) return;
    const HalfedgeIndex outgoing = surface.Next(incoming);
    const Eigen::Vector3d& second = surface.Point(surface.Target(outgoing));
    const Eigen::Vector3d& third = surface.Point(surface.Target(surface.Next(outgoing)));
    // The length of the cross product is twice the triangle's area, so adding it unnormalized
    // gives the weighting: legs of 1 and 3 at a right angle add a vector of length 3.
    sum += (second - point).cross(third - point);
  });
  return sum.normalized().cast<float>();
}

}  // namespace

Eigen::Vector3d MVSMesh::ComputeFaceNormal(FaceIndex face) const {
  const auto [a, b, c] = surface_.Vertices(face);
  const Eigen::Vector3d& apex = surface_.Point(c);
  // With a = (1, 0, 0), b = (0, 1, 0) and c at the origin this is (0, 0, 1): counter-clockwise
  // corners face the viewer.
  return (surface_.Point(a) - apex).cross(surface_.Point(b) - apex).normalized();
}

Eigen::Vector3d MVSMesh::ComputeVertexNormal(VertexIndex vertex) const {
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  surface_.ForEachIncoming(vertex, [&](HalfedgeIndex incoming) {
    const FaceIndex face = surface_.Face(incoming);
    if (face != kNoElement) sum += ComputeFaceNormal(face);
  });
  return sum.normalized();
}

void MVSMesh::ComputeVertexNormals(const PropertyMap<Eigen::Vector3f>& normals,
                                   Smoothing smoothing) const {
  const std::vector<VertexIndex> vertices = surface_.Live(Element::Vertex);
  const auto forEachVertex = [&](const auto& body) {
    parallelFor(
        vertices.size(), [&](std::size_t i) { body(vertices[i]); }, kVerticesPerTask);
  };

  // Smoothing reads from an array of its own, so that the order of the vertices cannot matter.
  std::vector<Eigen::Vector3f> unsmoothed(surface_.StoredCount(Element::Vertex));
  forEachVertex([&](VertexIndex vertex) {
    // Each call writes only the entries of its own vertex, so the tasks need no lock.
    normals[vertex] = unsmoothed[vertex] = areaWeightedNormal(surface_, vertex);
  });
  if (smoothing == Smoothing::None) return;

  forEachVertex([&](VertexIndex vertex) {
    // The vertex's own normal and each neighbour's count once: (0, 0, 1) with one neighbour of (1,
    // 0, 0) gives about (0.71, 0, 0.71).
    Eigen::Vector3f sum = unsmoothed[vertex];
    surface_.ForEachIncoming(
        vertex, [&](HalfedgeIndex incoming) { sum += unsmoothed[surface_.Source(incoming)]; });
    normals[vertex] = sum.normalized();
  });
}

}  // namespace quiltmere::mvs
