#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/lod/SampleLodTree.h"

// The check that every level-of-detail format must pass. A format only supplies a reader.

namespace quiltmere::test {

/// A bounding sphere, in the output system.
struct LodSphere {
  Eigen::Vector3d centre;
  double radius;
};

/// What a reader that is not ours finds in one file, which may be a mere index.
struct LodFileContent {
  /// Three for each triangle, in the output system.
  std::vector<Eigen::Vector3d> corners;
  /// The files it refers to, relative to its own folder.
  std::vector<Path> links;
  /// By link: spheres that must hold every corner reached through it.
  std::map<Path, std::vector<LodSphere>> bounds;
};

using LodFileReader = std::function<LodFileContent(const Path&)>;

/// Follows all links from `roots`. Expects that every file exists and is reached once, that they
/// hold as many triangles as the sample, that a vertex of each of its meshes lies within a
/// millimetre of where PROJ puts it, and that every corner lies in the spheres of the links that
/// led to it.
void expectHoldsSample(const std::vector<Path>& roots, const LodFileReader& read,
                       const SampleLodTree& sample, const std::string& outputSRS);

}  // namespace quiltmere::test
