#pragma once

#include "foundation/text/TreeValues.h"
#include "mvs/lodmesh/TileLayoutInfo.h"

// A production as a whole is described to its writer by a tree with the element "Scene". That holds
// "Format", "ReconSRS", "MeshSRS", "OutputSRS" and a "Tiles" list, where each "Tile" has a "Name",
// a "TileBoundingBox" and a "TileOverlapBoundingBox" of "minx" to "maxz". A tile that lacks a box
// is passed over. Both functions are false without "Scene", or for a format without a writer.

namespace quiltmere::mvs {

/// Lays the tiles out, through the writer's `WriteScene`.
bool writeLodScene(const Tree& tree, TileOutputs& layout);

/// Publishes the scene into the folder "Scene.PublishPath", through the writer's `PublishScene`.
bool publishLodScene(const Tree& tree);

/// The tiles of a "Scene" element, in order. A coordinate that is no number becomes NaN.
std::vector<TileLayoutInfo> readSceneTiles(const Tree& scene);

}  // namespace quiltmere::mvs
