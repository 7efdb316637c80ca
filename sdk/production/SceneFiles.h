#pragma once

#include "foundation/storage/SemaphoreFile.h"
#include "mvs/lodmesh/TileLayoutInfo.h"
#include "sdk/production/ProductionScope.h"

// The files that make one scene of a production's tiles. Engines enter each finished tile into the
// index, under a lock of `lockType`. Writing an index anew keeps the entries of the given tiles.
// A function that fails has logged why; a viewer that cannot be written is no failure.

namespace quiltmere::production {

/// "metadata.xml", and the index and viewer of the production's format, where it has them.
bool writeSceneFiles(const ProductionScope& scope, const OrderedTiles& tiles, LockType lockType);

/// The file name of a format's JSON index; null for a format without one.
const char* jsonIndexName(DataType type);

/// The tiles' places in an I3S layer. Empty where there can be no such layer.
mvs::TileOutputs layoutProductionTiles(const ProductionScope& scope, const OrderedTiles& tiles);

/// For both kinds of 3D Tiles.
bool write3DTilesScene(const ProductionScope& scope, const OrderedTiles& tiles, LockType lockType);
bool writeS3MScene(const ProductionScope& scope, const OrderedTiles& tiles, LockType lockType);
bool write3MXScene(const ProductionScope& scope, const OrderedTiles& tiles, LockType lockType);

}  // namespace quiltmere::production
