#pragma once

#include <optional>
#include <string>

class OGRSpatialReference;

namespace quiltmere::core {

/// What PROJ knows, and GDAL does not tell, about the third axis of a reference system.
struct HeightAxis {
  std::string unitName;
  /// Converting these heights takes a geoid grid, and none that would serve is installed. PROJ
  /// would go on without it, and be wrong by tens of metres.
  bool lacksGeoidGrid = false;
};

/// None for a two-dimensional or a geocentric system.
std::optional<HeightAxis> findHeightAxis(const OGRSpatialReference& reference);

}  // namespace quiltmere::core
