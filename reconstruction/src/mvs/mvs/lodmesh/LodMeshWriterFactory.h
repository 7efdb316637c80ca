#pragma once

#include <string_view>

#include "mvs/lodmesh/LodMeshWriter.h"

namespace quiltmere::mvs {

/// The format of that exact name, such as "CESIUM"; OSGB for any other text.
LodFormat lodFormatFromName(std::string_view name);

/// A new writer for the settings' format, which takes locks of the given type on a production's
/// root index. Null when the format has no writer, or the writer refuses the settings.
LodMeshWriter* createLodMeshWriter(const LodMeshWriterSettings& settings, LockType lockType);

}  // namespace quiltmere::mvs
