#pragma once

#include <string>

#include <benchmark/benchmark.h>

#include "mvs/lodmesh/LodMeshWriterSettings.h"

namespace quiltmere::mvs {

/// Writes one node of a sheet again and again. The arguments are the numbers of faces and of
/// textures; the textures share 2048 by 2048 pixels among them.
void writeNode(benchmark::State& state, LodFormat format, const std::string& outputSRS);

}  // namespace quiltmere::mvs
