/*
 * Turns constraint polygons into meshes and scatters points over them, and stores constraints in
 * trees and files. Polygons are the stored data, while meshes are derived from them and never
 * written. ConvertPolygon2Mesh must therefore run after reading or editing polygons and before
 * SamplePoints, which looks only at the meshes. The free functions apply these steps to a whole
 * list, whose entries must not be null.
 */
#include "master/reconstruction/ReconstructionConstraint.h"

#include <algorithm>
#include <numeric>
#include <random>

#include <Eigen/Geometry>

#include "core/geometry/GeometryTree.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "foundation/text/TreeLists.h"
#include "master/reconstruction/Boxes.h"
#include "mvs/MVSMesh.h"
#include "mvs/Triangulation.h"

namespace quiltmere::master {
namespace {

constexpr char kConstraintKey[] = "ReconstructionConstraint";
constexpr char kResolutionKey[] = "Resolution";
constexpr ListKeys kPolygonKeys = {"ConstraintPolygons", "ConstraintPolygon"};

constexpr double kSpacingPerResolution = 64;
constexpr double kMaxSamplesPerMesh = 8'000'000;
constexpr std::uint64_t kSamplingSeed = 1;

// Edges are kept as vectors from the corner, so that a point inside is the corner plus a share of
// each edge, and the area is half the length of their cross product.
struct Triangle {
  Eigen::Vector3d corner, edge1, edge2;
};

std::vector<Triangle> trianglesOf(const mvs::HalfedgeSurface& surface) {
  std::vector<Triangle> triangles;
  for (const mvs::FaceIndex face : surface.Live(mvs::Element::Face)) {
    const auto [a, b, c] = surface.Vertices(face);
    const Eigen::Vector3d& corner = surface.Point(a);
    triangles.push_back({corner, surface.Point(b) - corner, surface.Point(c) - corner});
  }
  return triangles;
}

// Adds about one point for each square of side `spacing`, spread evenly by area. Points are
// appended, so what the caller already holds stays.
void sampleTriangles(const std::vector<Triangle>& triangles, double spacing,
                     const BoundingBox3D& box, std::vector<Eigen::Vector3d>& points) {
  double area = 0;
  std::vector<double> areaUpTo;
  areaUpTo.reserve(triangles.size());
  for (const Triangle& triangle : triangles) {
    areaUpTo.push_back(area += triangle.edge1.cross(triangle.edge2).norm() / 2);
  }
  // An area of 1600 at a spacing of 4 gives 100 points. The test below is written so that NaN also
  // returns, and it stops an empty list before `areaUpTo.end() - 1` is formed.
  const double count = std::floor(area / (spacing * spacing));
  if (!(count > 0)) return;

  // The fixed seed makes a repeated call with the same input give the same points, so results do
  // not change from run to run.
  std::mt19937_64 random(kSamplingSeed);
  std::uniform_real_distribution<double> unit;
  // The limit is applied while the count is still a double, as a huge quotient might not fit the
  // integer type.
  for (auto left = static_cast<std::size_t>(std::min(count, kMaxSamplesPerMesh)); left > 0;
       --left) {
    // Picks a triangle with a chance that matches its area. With areas 1 and 3 the sums are 1 and
    // 4: a draw of 0.2 becomes 0.8 and takes the first, a draw of 0.5 becomes 2 and takes the
    // second. Leaving the last sum out of the search makes the last triangle the fallback, so the
    // index stays in range.
    const auto chosen = std::lower_bound(areaUpTo.begin(), areaUpTo.end() - 1, unit(random) * area);
    const Triangle& triangle = triangles[chosen - areaUpTo.begin()];
    double u = unit(random);
    double v = unit(random);
    // The two shares span a parallelogram, and a sum above 1 lies in its far half. Mirroring
    // brings it back evenly: 0.75 and 0.5 become 0.25 and 0.5.
    if (u + v > 1) {
      u = 1 - u;
      v = 1 - v;
    }
    const Eigen::Vector3d point = triangle.corner + u * triangle.edge1 + v * triangle.edge2;
    // A point outside the box is dropped and not drawn again, so fewer points than counted may be
    // added.
    if (boxContainsPoint(box, point)) points.push_back(point);
  }
}

}  // namespace

ReconstructionConstraint::ReconstructionConstraint() = default;
ReconstructionConstraint::~ReconstructionConstraint() = default;

void ReconstructionConstraint::ConvertPolygon2Mesh() {
  // Clearing first lets the method be called again after the polygons change, without keeping
  // meshes of the old ones.
  meshes_.clear();
  for (const core::Polygon3D& polygon : polygons) {
    mvs::triangulatePolygon(polygon, meshes_.emplace_back());
  }
}

void ReconstructionConstraint::SamplePoints(std::vector<Eigen::Vector3d>& points,
                                            const BoundingBox3D& box) const {
  // A resolution of 0 would make the spacing 0 and the number of points unbounded.
  if (resolution == 0) return;
  for (const mvs::MVSMesh& mesh : meshes_) {
    // This cheap test spares the copy and the crop for meshes that lie away from the box.
    if (!boxesTouch(mesh.BoundingBox(), box)) continue;
    // Cropping changes the mesh, so it works on a copy; the stored mesh must stay whole for calls
    // with other boxes.
    mvs::MVSMesh inside = mesh;
    if (inside.CropToBox(box)) {
      // The spacing is 64 times the resolution, so 0.0625 gives 4. Only the area left after the
      // crop counts towards the number of points.
      sampleTriangles(trianglesOf(inside.Surface()), kSpacingPerResolution * resolution, box,
                      points);
    } else {
      logDebug("after crop, mesh is empty");
    }
  }
}

void convertPolygon2Mesh(const ConstraintList& constraints) {
  for (const auto& constraint : constraints) constraint->ConvertPolygon2Mesh();
}

void samplePoints(const ConstraintList& constraints, std::vector<Eigen::Vector3d>& points,
                  const BoundingBox3D& box) {
  for (const auto& constraint : constraints) constraint->SamplePoints(points, box);
}

bool hasPolygons(const ConstraintList& constraints) {
  return std::any_of(constraints.begin(), constraints.end(),
                     [](const auto& constraint) { return !constraint->polygons.empty(); });
}

bool readTree(const Tree& node, ReconstructionConstraint& constraint) {
  FieldReader fields(node);
  constraint.ListIdentity(fields, constraint, ReconstructionConstraint::Alias::Stored);
  fields(kResolutionKey, constraint.resolution);
  // Only the polygons are filled here; the meshes stay as they were until ConvertPolygon2Mesh
  // runs.
  readTreeValues(node, kPolygonKeys, constraint.polygons);
  return true;
}

void writeTree(Tree& node, const ReconstructionConstraint& constraint) {
  FieldWriter fields(node);
  constraint.ListIdentity(fields, constraint, ReconstructionConstraint::Alias::Stored);
  fields(kResolutionKey, constraint.resolution);
  addTreeValues(node, kPolygonKeys, constraint.polygons);
}

bool readConstraints(const Tree& node, ConstraintList& constraints) {
  for (const auto& [key, child] : node) {
    // Other keys are passed over, so constraints can share their parent element with other
    // content. Those found are appended to the list.
    if (key == kConstraintKey)
      readTree(child, *constraints.emplace_back(new ReconstructionConstraint));
  }
  return true;
}

void writeConstraints(Tree& node, const ConstraintList& constraints) {
  for (const auto& constraint : constraints) addTreeValue(node, kConstraintKey, *constraint);
}

bool writeReconstructionConstraintsFile(const ConstraintList& constraints, const Path& file) {
  // With nothing to write, the result is false without a log line, and no file is touched.
  if (!hasPolygons(constraints)) return false;
  Tree document;
  Tree& root = addChild(document, "ReconstructionConstraints");
  for (const auto& constraint : constraints) {
    // This file is flatter than the document form: each polygon gets an element of its own that
    // repeats the resolution. A constraint with three polygons gives three elements, and one
    // without polygons gives none.
    for (const core::Polygon3D& polygon : constraint->polygons) {
      FieldWriter fields(addChild(root, kConstraintKey));
      fields(kResolutionKey, constraint->resolution);
      fields("Polygon", polygon);
    }
  }
  return savePropertyTreeByPartFile(document, file, Storage::Enciphered) ||
         fail("Failed to write ReconstructionConstraints file");
}

}  // namespace quiltmere::master
