/*
 * Writes the index of an S3M scene and, for a geographic block, a viewer for it. The tiles' boxes
 * are combined twice: in WGS 84 for the bounds and heights of the index, and in the output system
 * for the viewer's centre and radius. Whatever the index needs from a transformation is settled
 * before its file is locked. The viewer follows only once the index has been written.
 */
#include "General/Common/JsonWriter.h"
#include "core/geodesy/Longitudes.h"
#include "foundation/text/Log.h"
#include "sdk/production/SceneFiles.h"
#include "sdk/production/SceneIndex.h"
#include "sdk/production/Viewers.h"

namespace quiltmere::production {
namespace {

/// The longitude, latitude and height of the outputs' origin. An ENU frame starts at its own
/// place, which its definition gives exactly.
std::optional<Eigen::Vector3d> findPosition(const ProductionScope& scope) {
  if (const auto place = core::parseENUDefinition(scope.outputSrs);
      place && scope.origin.isZero()) {
    // The definition gives latitude before longitude, so the two are swapped: (48, 11) becomes
    // longitude 11, latitude 48 and height 0. The shortcut is for an origin of zero alone, as any
    // other lies away from the frame's own place.
    return Eigen::Vector3d(place->y(), place->x(), 0);
  }
  const auto wgs84FromOutput = scope.Transformation(scope.outputSrs, core::kWgs84Definition);
  if (!wgs84FromOutput) return std::nullopt;
  // Without a transformation to apply, the origin passes through unchanged.
  const Eigen::Vector3d position =
      *wgs84FromOutput ? (*wgs84FromOutput)->Transform(scope.origin) : scope.origin;
  if (position.allFinite()) return position;
  logError("the production's origin has no place on the earth");
  return std::nullopt;
}

/// The middle of the survey, in longitude, latitude and height: the middle of its box in the output
/// system. Around a pole the middle of the geographic box lies on a meridian, far from it.
Eigen::Vector3d findViewerCentre(const ProductionScope& scope, const BoundingBox3D& boxInOutput,
                                 const BoundingBox3D& bounds) {
  const auto wgs84FromOutput = scope.Transformation(scope.outputSrs, core::kWgs84Definition);
  if (wgs84FromOutput && *wgs84FromOutput) {
    Eigen::Vector3d centre = (*wgs84FromOutput)->Transform(boxInOutput.GetCenter());
    centre.x() = core::wrapLongitude(centre.x());
    // A centre that is not finite falls through to the middle of the geographic box, as do a
    // failed and a null transformation. This function therefore has no failure to report.
    if (centre.allFinite()) return centre;
  }
  return core::geographicCentre(bounds);
}

void addHeightRange(Tree& parent, std::string_view key, const BoundingBox3D& bounds) {
  Tree& range = addChild(parent, key);
  addTreeValue(range, "max", bounds.max.z());
  addTreeValue(range, "min", bounds.min.z());
}

Tree describeScene(const std::string& system, const Eigen::Vector3d& position,
                   const BoundingBox3D& bounds) {
  Tree scene;
  addTreeValue(scene, "asset", "Korvane 2019");
  addTreeValue(scene, "version", 1);
  addTreeValue(scene, "crs", "wkt:" + system);
  addTreeValue(scene, "dataType", "ObliquePhotogrammetry");
  addTreeValue(scene, "extensions.s3m:FileType", "OSGBFile");
  addTreeValue(scene, "pyramidSplitType", "QuadTree");
  addTreeValue(scene, "lodType", "Replace");
  // Dots in a key open nested objects, so the units and the three coordinates end up together in
  // one `position`.
  addTreeValue(scene, "position.units", "Degree");
  addTreeValue(scene, "position.x", position.x());
  addTreeValue(scene, "position.y", position.y());
  addTreeValue(scene, "position.z", position.z());
  addTreeValue(scene, "geoBounds.bottom", bounds.min.y());
  addTreeValue(scene, "geoBounds.left", bounds.min.x());
  addTreeValue(scene, "geoBounds.right", bounds.max.x());
  addTreeValue(scene, "geoBounds.top", bounds.max.y());
  // The same heights are written again under `wDescript.range`; a change to one has to be made to
  // both.
  addHeightRange(scene, "heightRange", bounds);
  addTreeValue(scene, "wDescript.category", "");
  addHeightRange(scene, "wDescript.range", bounds);
  return scene;
}

}  // namespace

bool writeS3MScene(const ProductionScope& scope, const OrderedTiles& tiles, LockType lockType) {
  const auto boxInOutput = scope.BoxOf(tiles, scope.outputSrs);
  if (!boxInOutput) return false;
  const auto bounds = scope.BoxOf(tiles, core::kWgs84Definition);
  // Missing bounds leave the position empty too. The one test below thus covers both, and either
  // may be dereferenced after it.
  const auto position = bounds ? findPosition(scope) : std::nullopt;
  if (!position) return false;

  const Tree head = describeScene(scope.outputSrs, *position, *bounds);
  // The head is complete before the lock is taken. Under the lock, only the entries of the given
  // tiles are carried over from the old content.
  const bool written = rewriteIndex(
      scope.folder / jsonIndexName(DataType::S3M), lockType, [&](const std::string& old) {
        return withEntriesOf(mvs::JsonSceneIndex::Kind::S3M, head, old, tiles).Format();
      });
  if (written && scope.geographic) {
    writeS3MViewer(scope.folder,
                   {findViewerCentre(scope, *boxInOutput, *bounds), radiusOf(*boxInOutput)});
  }
  return written;
}

}  // namespace quiltmere::production
