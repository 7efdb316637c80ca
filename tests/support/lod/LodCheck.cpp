/*
 * Checks written level-of-detail files against the sample they came from. It walks the links from
 * the roots with the caller's reader, tests the corners of a file against the spheres gathered on
 * the way down, and collects all corners to compare with the sample's meshes by position and by
 * count. Distances are scaled to metres first, so output in degrees can be checked too.
 */
#include "tests/support/lod/LodCheck.h"

#include <algorithm>
#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace quiltmere::test {
namespace {

constexpr double kMillimetre = 0.001;

/// `scale` gives the sphere's units for each unit of the corners' axes.
void expectInside(const Path& file, const std::vector<Eigen::Vector3d>& corners,
                  const std::vector<LodSphere>& spheres, const Eigen::Vector3d& scale) {
  for (const LodSphere& sphere : spheres) {
    // Stays 0 for a file without corners, so a mere index passes.
    double farthest = 0;
    for (const Eigen::Vector3d& corner : corners) {
      farthest = std::max(farthest, (corner - sphere.centre).cwiseProduct(scale).norm());
    }
    // The corners may have been stored as floats.
    EXPECT_LE(farthest, sphere.radius * (1 + 1e-6) + kMillimetre)
        << file << " leaves a sphere around " << sphere.centre.transpose();
  }
}

// Works depth first, keeping with each waiting file the spheres of the links that led to it. A
// corner two links below a root is thus tested against the spheres of both links.
std::vector<Eigen::Vector3d> cornersReachedFrom(const std::vector<Path>& roots,
                                                const LodFileReader& read,
                                                const Eigen::Vector3d& scale) {
  std::vector<Eigen::Vector3d> corners;
  std::set<Path> seen;
  std::vector<std::pair<Path, std::vector<LodSphere>>> waiting;
  waiting.reserve(roots.size());
  for (const Path& root : roots) waiting.emplace_back(root, std::vector<LodSphere>());
  while (!waiting.empty()) {
    // Normalised so that "a/../b" and "b" count as one file in `seen`.
    const Path file = waiting.back().first.lexically_normal();
    const std::vector<LodSphere> spheres = std::move(waiting.back().second);
    waiting.pop_back();
    // A ring of links ends here as a failure instead of looping forever, and the other files are
    // still checked.
    if (!isFile(file) || !seen.insert(file).second) {
      ADD_FAILURE() << file << " is missing, or is linked twice";
      continue;
    }
    const LodFileContent content = read(file);
    expectInside(file, content.corners, spheres, scale);
    corners.insert(corners.end(), content.corners.begin(), content.corners.end());
    for (const Path& link : content.links) {
      // A fresh copy for each link, so that the spheres of one do not bind its siblings.
      std::vector<LodSphere> inside = spheres;
      if (const auto own = content.bounds.find(link); own != content.bounds.end()) {
        inside.insert(inside.end(), own->second.begin(), own->second.end());
      }
      waiting.emplace_back(file.parent_path() / link, std::move(inside));
    }
  }
  return corners;
}

/// Metres for each unit of the output system's axes, near a point of the ENU frame. Radii are
/// metres in a geographic system, and in the system's own units in any other.
Eigen::Vector3d metresPerUnit(const Eigen::Vector3d& enu, const std::string& outputSRS) {
  // One diagonal step gives both ratios. It is about 1.4 long in metres but only about 0.000016 in
  // degrees, so the limit below tells the two apart. A metre north is about 0.000009 degrees,
  // which makes some 111,000 metres for a unit of latitude.
  const Eigen::Vector3d step = SampleLodTree::ToOutput(enu + Eigen::Vector3d(1, 1, 0), outputSRS) -
                               SampleLodTree::ToOutput(enu, outputSRS);
  const bool inDegrees = step.norm() < kMillimetre;
  return inDegrees ? Eigen::Vector3d(1 / step.x(), 1 / step.y(), 1) : Eigen::Vector3d(1, 1, 1);
}

}  // namespace

void expectHoldsSample(const std::vector<Path>& roots, const LodFileReader& read,
                       const SampleLodTree& sample, const std::string& outputSRS) {
  const Eigen::Vector3d scale = metresPerUnit(sample.tree.BoundingBox().min, outputSRS);
  const std::vector<Eigen::Vector3d> corners = cornersReachedFrom(roots, read, scale);
  std::size_t triangles = 0;
  for (const auto& [node, mesh] : sample.nodes) {
    const std::vector<mvs::FaceIndex> faces = mesh.Surface().Live(mvs::Element::Face);
    triangles += faces.size();
    if (faces.empty()) continue;

    // In a grid this vertex is off the border, so no other node has it.
    const mvs::VertexIndex known = mesh.Surface().Vertices(faces.front())[2];
    const Eigen::Vector3d expected =
        SampleLodTree::ToOutput(mesh.Surface().Point(known), outputSRS);
    // Starting at infinity makes the check fail when no corner was read at all.
    double nearest = std::numeric_limits<double>::infinity();
    for (const Eigen::Vector3d& corner : corners) {
      nearest = std::min(nearest, (corner - expected).cwiseProduct(scale).norm());
    }
    EXPECT_LT(nearest, kMillimetre) << "node \"" << toUTF8(node->id) << '"';
  }
  // Catches lost and repeated triangles, which the search for one vertex can miss. The default
  // tree has 21 nodes of 32 triangles, so 2016 corners.
  EXPECT_EQ(corners.size(), 3 * triangles);
}

}  // namespace quiltmere::test
