#pragma once

#include "core/geometry/Polygon3D.h"

namespace quiltmere::core {

/// An outline that constrains a reconstruction, and the resolution that goes with it.
struct ConstraintPolygon {
  double resolution = 0;
  Polygon3D polygon;
};

}  // namespace quiltmere::core
