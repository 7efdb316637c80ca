#pragma once

#include "core/geometry/Polygon3D.h"
#include "mvs/MVSMesh.h"

namespace quiltmere::mvs {

/// Adds triangles that cover the polygon exactly and face upwards. Its rings may be open or closed,
/// and run either way. A polygon that yields none, or has a point that is not finite, adds nothing
/// and gives an ERROR line.
void triangulatePolygon(const core::Polygon3D& polygon, MVSMesh& mesh);

}  // namespace quiltmere::mvs
