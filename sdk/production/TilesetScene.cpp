/*
 * Writes the root tileset of a 3D Tiles production and, where it applies, a web page to view it.
 * The box of the tiles gives the root its sphere and geometric error, and the index is rewritten
 * under its lock with the entries that it already had. Only the index decides the result; the
 * viewer comes after it and cannot make it fail.
 */
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "mvs/lodmesh/JsonDocument.h"
#include "sdk/production/SceneFiles.h"
#include "sdk/production/SceneIndex.h"
#include "sdk/production/Viewers.h"

namespace quiltmere::production {
namespace {

Tree rootTileset(const Eigen::Vector3d& centre, double radius, double geometricError) {
  Tree tileset;
  addTreeValue(tileset, "asset.version", "1.0");
  addTreeValue(tileset, "asset.gltfUpAxis", "Y");
  addTreeValue(tileset, "geometricError", geometricError);
  addTreeValue(tileset, "refine", "REPLACE");
  mvs::addTreeArray(tileset, "root.boundingVolume.sphere",
                    {centre.x(), centre.y(), centre.z(), radius});
  addTreeValue(tileset, "root.geometricError", geometricError);
  return tileset;
}

/// Until its first tile is entered, a root holds its numbers as strings.
std::string freshRootText(const Tree& tileset) {
  // Boost's JSON writer puts every value in quotes, numbers included.
  std::ostringstream text;
  boost::property_tree::write_json(text, tileset);
  return text.str();
}

}  // namespace

bool write3DTilesScene(const ProductionScope& scope, const OrderedTiles& tiles, LockType lockType) {
  const auto box = scope.BoxOf(tiles, scope.outputSrs);
  if (!box) return false;
  const double radius = radiusOf(*box);
  const auto* option = scope.OptionAs<master::CesiumProductionOption>();
  const Tree head =
      rootTileset(box->GetCenter(), radius, radius * (option ? option->geometryErrorFactor : 1));

  const bool global = scope.production.dataType == DataType::CesiumGlobal;
  const Path file = scope.folder / jsonIndexName(scope.production.dataType);
  const bool written = rewriteIndex(file, lockType, [&](const std::string& old) {
    const auto index = withEntriesOf(mvs::JsonSceneIndex::Kind::Tileset, head, old, tiles);
    return index.HasEntries() ? index.Format() : freshRootText(head);
  });
  // The global variant and blocks without a geographic system end here, with an index but no page.
  if (!written || global || !scope.geographic) return written;

  // The page places its sphere by degrees, so the geocentric centre is converted first; the radius
  // stays as it is. Without a transformation the page is skipped, and the production still counts
  // as written.
  if (const auto wgs84FromEcef =
          scope.Transformation(core::kEcefDefinition, core::kWgs84Definition)) {
    writeCesiumViewer(scope.folder, {(*wgs84FromEcef)->Transform(box->GetCenter()), radius});
  }
  return true;
}

}  // namespace quiltmere::production
