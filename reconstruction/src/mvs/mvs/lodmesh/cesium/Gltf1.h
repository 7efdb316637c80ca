#pragma once

#include <optional>
#include <string>

#include "mvs/lodmesh/cesium/GltfModel.h"

namespace quiltmere::mvs {

enum class Mipmaps { Off, On };

/// The model as binary glTF 1.0 (KHR_binary_glTF), with its centre in the CESIUM_RTC extension.
std::optional<std::string> WriteBinaryGltf1(const GltfModel& model, Mipmaps mipmaps);

}  // namespace quiltmere::mvs
