#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/lod/SampleLodTree.h"

// The check that every level-of-detail format must pass. A format only supplies a reader.

namespace quiltmere::test {

/// What a reader that is not ours finds in one file, which may be a mere index.
struct LodFileContent {
  /// Three for each triangle, in the output system.
  std::vector<Eigen::Vector3d> corners;
  /// The files it refers to, relative to its own folder.
  std::vector<Path> links;
};

using LodFileReader = std::function<LodFileContent(const Path&)>;

/// Follows all links from `roots`. Expects that every file exists and is reached once, that they
/// hold as many triangles as the sample, and that a vertex of each of its meshes lies within a
/// millimetre of where PROJ puts it.
void expectHoldsSample(const std::vector<Path>& roots, const LodFileReader& read,
                       const SampleLodTree& sample, const std::string& outputSRS);

}  // namespace quiltmere::test
