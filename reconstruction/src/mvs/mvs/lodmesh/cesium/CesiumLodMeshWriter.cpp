/*
 * Adds to the tileset writer the two options of this format and the tile's entry in the root
 * tileset, made when the tree ends.
 */
#include "mvs/lodmesh/cesium/CesiumLodMeshWriter.h"

#include "foundation/text/Log.h"
#include "mvs/lodmesh/JsonSceneIndex.h"
#include "mvs/lodmesh/cesium/B3dm.h"

namespace quiltmere::mvs {

bool CesiumLodMeshWriter::Init() {
  if (!TilesetWriter::Init()) return false;
  geometricErrorFactor_ = settings_.Option("GeometryErrorFactor", 1.0);
  logDebug("geometryErrorFactor", geometricErrorFactor_);
  return true;
}

B3dmForm CesiumLodMeshWriter::ContentForm() const {
  // Any value other than 1 gives glTF 2.0.
  return settings_.Option("GLTF_VERSION", 2) == 1 ? B3dmForm::Gltf1 : B3dmForm::Gltf2;
}

bool CesiumLodMeshWriter::EndTree(const LodTree* tree) {
  if (!CanEnterTile(tree)) return false;
  const Path name = toPath(settings_.tileName);
  // For the tile "Tile_1" the entry links to "Tile_1/Tile_1.json". `CanEnterTile` has already made
  // sure of a root and a name.
  return enterTile(JsonSceneIndex::Kind::Tileset, RootTilesetPath(), lockType_, settings_.tileName,
                   MakeSceneEntry(tree->Root(), name / withSuffix(name, ".json")));
}

}  // namespace quiltmere::mvs
