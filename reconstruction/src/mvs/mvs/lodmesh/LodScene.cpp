/*
 * Reads the description of a whole production from a tree and hands it to the writer of its
 * format. Both entry points find "Scene", create a writer from "Format" alone, then pass it the
 * tiles and the three reference systems as arguments. The writer lives just for that one call.
 */
#include "mvs/lodmesh/LodScene.h"

#include "mvs/lodmesh/LodMeshWriterFactory.h"

namespace quiltmere::mvs {
namespace {

// Drops the result of the read, so a caller cannot tell a missing element from an empty one.
template <class T = std::string>
T valueOf(const Tree& element, std::string_view key) {
  T value;
  readTreeValue(element, key, value);
  return value;
}

// Tests just that the element exists: a box with missing coordinates still counts as read. The
// keys are put together per axis, so axis 0 reads "minx" and "maxx", and axis 2 "minz" and "maxz".
bool readBox(const Tree& tile, std::string_view key, BoundingBox3D& box) {
  const Tree* element = findChild(tile, key);
  if (!element) return false;
  for (int axis = 0; axis < 3; ++axis) {
    readTreeValue(*element, concat("min", "xyz"[axis]), box.min[axis]);
    readTreeValue(*element, concat("max", "xyz"[axis]), box.max[axis]);
  }
  return true;
}

/// Null without a scene.
RefPtr<LodMeshWriter> createSceneWriter(const Tree* scene) {
  if (!scene) return nullptr;
  LodMeshWriterSettings settings;
  // An unknown name becomes OSGB, not a failure.
  settings.formatCode = lodFormatFromName(valueOf(*scene, "Format"));
  return createLodMeshWriter(settings, LockType::FileLock);
}

}  // namespace

std::vector<TileLayoutInfo> readSceneTiles(const Tree& scene) {
  std::vector<TileLayoutInfo> tiles;
  const Tree* list = findChild(scene, "Tiles");
  if (!list) return tiles;
  for (const auto& [key, element] : *list) {
    TileLayoutInfo tile;
    tile.Name = valueOf<std::wstring>(element, "Name");
    if (key == "Tile" && readBox(element, "TileBoundingBox", tile.BoundingBox) &&
        readBox(element, "TileOverlapBoundingBox", tile.OverlapBoundingBox)) {
      tiles.push_back(std::move(tile));
    }
  }
  return tiles;
}

bool writeLodScene(const Tree& tree, TileOutputs& layout) {
  const Tree* scene = findChild(tree, "Scene");
  const RefPtr<LodMeshWriter> writer = createSceneWriter(scene);
  // A writer exists only if there was a scene, so testing it first also guards each `*scene`.
  return writer &&
         writer->WriteScene(readSceneTiles(*scene), valueOf(*scene, "ReconSRS"),
                            valueOf(*scene, "MeshSRS"), valueOf(*scene, "OutputSRS"), layout);
}

bool publishLodScene(const Tree& tree) {
  const Tree* scene = findChild(tree, "Scene");
  const RefPtr<LodMeshWriter> writer = createSceneWriter(scene);
  return writer && writer->PublishScene(valueOf<Path>(*scene, "PublishPath"),
                                        readSceneTiles(*scene), valueOf(*scene, "ReconSRS"),
                                        valueOf(*scene, "MeshSRS"), valueOf(*scene, "OutputSRS"));
}

}  // namespace quiltmere::mvs
