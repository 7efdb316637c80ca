#pragma once

#include <iosfwd>
#include <string>

#include "mvs/MVSMesh.h"
#include "mvs/lodmesh/LodMeshWriterSettings.h"

// The text of an OBJ file and of its material library. Materials and companion files are named
// after `objFile`.

namespace quiltmere::mvs {

Path materialFileName(const Path& objFile);

std::string materialLibraryText(const Path& objFile, const MVSMesh& mesh,
                                const LodMeshWriterSettings& settings);

/// False when the stream fails.
bool writeObj(std::ostream& out, const Path& objFile, const MVSMesh& mesh);

}  // namespace quiltmere::mvs
