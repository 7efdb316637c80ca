/*
 * Writes the files that join a production's tiles into one scene: first the folder, then the
 * metadata, then whatever index the format has. A switch on the format hands 3D Tiles, S3M and 3MX
 * to their own writers, and publishes I3S from a tree that describes the tiles. The same tree also
 * yields the tiles' places in a layer.
 */
#include "sdk/production/SceneFiles.h"

#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/LodScene.h"
#include "sdk/production/TaskForms.h"

namespace quiltmere::production {
namespace {

// Serves both publishing and layout, so a change here affects the two alike. The boxes are passed
// on untransformed, in the system given as "ReconSRS".
Tree describeI3SScene(const ProductionScope& scope, const OrderedTiles& tiles) {
  Tree description;
  Tree& scene = addChild(description, "Scene");
  addTreeValue(scene, "PublishPath", scope.folder);
  addTreeValue(scene, "ReconSRS", scope.reconSrs);
  addTreeValue(scene, "OutputSRS", scope.outputSrs);
  addTreeValue(scene, "Format", dataTypeToString(DataType::I3S));
  // May be unset, as it is for a block that is not geographic.
  writePtreeValue(scene, "MeshSRS", scope.meshSrs);
  for (const master::Tile* tile : tiles) {
    Tree& node = addChild(scene, "Tiles.Tile");
    addTreeValue(node, "Name", tile->GetName());
    addExtent(node, "TileBoundingBox", tile->tileBox);
    addExtent(node, "TileOverlapBoundingBox", tile->overlapBox);
  }
  return description;
}

bool publishI3SScene(const ProductionScope& scope, const OrderedTiles& tiles) {
  return mvs::publishLodScene(describeI3SScene(scope, tiles));
}

bool writeModelMetadata(const ProductionScope& scope) {
  Tree metadata;
  addTreeValue(metadata, "ModelMetadata.<xmlattr>.version", 1);
  addTreeValue(metadata, "ModelMetadata.SRS", scope.outputSrs);
  addTreeValue(metadata, "ModelMetadata.SRSOrigin", joinCoordinates(scope.origin, ","));
  return savePropertyTreeByPartFile(metadata, scope.folder / "metadata.xml",
                                    Storage::PlainNetworkSafe);
}

bool writeProductionScene(const ProductionScope& scope, const OrderedTiles& tiles,
                          LockType lockType) {
  switch (scope.production.dataType) {
    case DataType::Cesium:
    case DataType::CesiumGlobal:
      return write3DTilesScene(scope, tiles, lockType);
    case DataType::I3S:
      // Takes no lock type, unlike the other formats here.
      return publishI3SScene(scope, tiles);
    case DataType::S3M:
      return writeS3MScene(scope, tiles, lockType);
    case DataType::ThreeMX:
      return write3MXScene(scope, tiles, lockType);
    // A format without a scene of its own counts as written, so its metadata alone makes
    // `writeSceneFiles` succeed.
    default:
      return true;
  }
}

}  // namespace

bool writeSceneFiles(const ProductionScope& scope, const OrderedTiles& tiles, LockType lockType) {
  logDebug("write meta data");
  // The folder has to exist before the metadata and the index can be placed in it.
  if (!createDirectories(scope.folder)) return fail("Create Dir Failed", scope.folder);
  // If the metadata cannot be written, the scene is not started and an index already there stays
  // as it is.
  return writeModelMetadata(scope) && writeProductionScene(scope, tiles, lockType);
}

const char* jsonIndexName(DataType type) {
  if (type == DataType::Cesium) return "3dtiles.json";
  if (type == DataType::CesiumGlobal) return "tileset.json";
  return type == DataType::S3M ? "3dtiles.scp" : nullptr;
}

mvs::TileOutputs layoutProductionTiles(const ProductionScope& scope, const OrderedTiles& tiles) {
  mvs::TileOutputs layout;
  if (scope.geographic) mvs::writeLodScene(describeI3SScene(scope, tiles), layout);
  return layout;
}

}  // namespace quiltmere::production
