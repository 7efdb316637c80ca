#pragma once

#include <cstdint>

#include "core/geodesy/SRSTransformation.h"

// Transformations between a registered reference system and the earth-centred one. Each is made
// once and lives until the process ends; any thread may ask. The result is null when the key is not
// registered or no conversion is known.

namespace quiltmere::master {

const core::SRSTransformation* transformationToEcef(std::uint64_t srsKey);
const core::SRSTransformation* transformationFromEcef(std::uint64_t srsKey);

}  // namespace quiltmere::master
