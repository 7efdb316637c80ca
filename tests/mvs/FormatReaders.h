#pragma once

#include <string>
#include <vector>

#include "tests/support/lod/LodCheck.h"

// The mesh formats as other people's libraries read them. Each throws on a file it cannot read.

namespace quiltmere::test {

LodFileContent readOsgb(const Path& file, const Eigen::Vector3d& origin);
LodFileContent read3mxb(const Path& file, const Eigen::Vector3d& origin);
/// For OBJ, FBX and COLLADA.
LodFileContent readWithAssimp(const Path& file, const Eigen::Vector3d& origin);

/// The JSON text of a 3MXB file.
std::string headerOf3mxb(const Path& file);
/// Writes a 3MX root file without tiles.
void writeEmpty3mxRoot(const Path& file);

}  // namespace quiltmere::test
