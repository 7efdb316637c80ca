#pragma once

#include "master/reconstruction/TileList.h"

namespace quiltmere::master {

/// Writes the tiles' boxes as the mesh "tiles.ply" into the folder, which is made when missing.
/// Each has eight vertices and twelve triangles, in the order of the list.
bool WriteTilesPly(const TileList& tiles, const Path& folder);

}  // namespace quiltmere::master
