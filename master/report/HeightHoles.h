#pragma once

#include "foundation/image/Raster.h"

namespace quiltmere::master {

/// Gives the cells that are NaN a height, interpolated in the Delaunay triangulation of the others.
/// Cells outside the convex hull of those stay NaN.
void FillHeightHoles(Raster<double>& heights);

}  // namespace quiltmere::master
