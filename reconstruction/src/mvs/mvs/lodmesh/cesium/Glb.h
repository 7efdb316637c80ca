#pragma once

#include <string>

#include "mvs/lodmesh/cesium/GltfModel.h"

namespace quiltmere::mvs {

/// The model as binary glTF 2.0, with its centre in the CESIUM_RTC extension.
std::string encodeGlb(const GltfModel& model);

}  // namespace quiltmere::mvs
