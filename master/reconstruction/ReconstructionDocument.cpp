/*
 * Moves a reconstruction between its members and a document tree. Reading and writing run the same
 * templates, ListSettings and ListEngineSettings, once with a reader and once with a writer, so
 * each key in them is spelled in one place. The reference system, constraints, productions,
 * restrictions and folder need steps of their own, which readTree and writeTree take around those
 * lists.
 */
#include "core/geodesy/SpatialReference.h"
#include "core/geometry/GeometryTree.h"
#include "foundation/text/TreeFields.h"
#include "master/project/AeroTriangulation.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

constexpr char kSrsKey[] = "SRS";
constexpr char kConstraintsKey[] = "ReconstructionConstraints";
constexpr char kProductionKey[] = "Production";
constexpr char kRestrictionKey[] = "Restriction";
constexpr char kFolderKey[] = "Folder";

}  // namespace

// Self is deduced as Reconstruction when reading and as const Reconstruction when writing, so one
// body serves both. A setting added here is stored and restored alike.
template <class Fields, class Self>
void Reconstruction::ListSettings(Fields& fields, Self& reconstruction) {
  fields("ROI", reconstruction.roi_);
  fields("CreatedTime", reconstruction.createdTime_);
  fields("LastModifiedTime", reconstruction.lastModifiedTime_);
  fields("Tiling", reconstruction.tiling_);
  fields("Tiles", reconstruction.tiles_);
  fields("ReconstructionOptions", *reconstruction.options_);
  fields("RetouchRegions", reconstruction.retouchRegions_);
  fields("TileMemSize", reconstruction.tileMemSize_);
  fields("FitPhotosPolygon", reconstruction.fitPhotosPolygon_);
  fields("Smart_BBox", reconstruction.smartBox_);
  fields("ReportDirty", reconstruction.reportDirty_);
}

template <class Fields, class Self>
void Reconstruction::ListEngineSettings(Fields& fields, Self& reconstruction) {
  fields("CachePath", reconstruction.cachePath_);
  fields("ImageCachePath", reconstruction.imageCachePath_);
  // Stored projects spell these so.
  fields("DownsampingMipMap", reconstruction.geometryDownsampling_);
  fields("DownsampingMipMap_Texture", reconstruction.textureDownsampling_);
}

bool readTree(const Tree& node, Reconstruction& reconstruction) {
  FieldReader fields(node);
  Reconstruction::ListIdentity(fields, reconstruction, Reconstruction::Alias::Stored);
  // The member is set directly because ApplySpatialReference would also connect the frames, drop
  // the tiling and mark the tiles as due for division. GetOutputTransformation connects the frames
  // later, on first use.
  if (std::string definition; readTreeValue(node, kSrsKey, definition)) {
    reconstruction.spatialReference_ = core::SpatialReference::Create(L"", definition);
  }
  if (const Tree* list = findChild(node, kConstraintsKey))
    readConstraints(*list, reconstruction.constraints_);
  Reconstruction::ListSettings(fields, reconstruction);
  Reconstruction::ListEngineSettings(fields, reconstruction);
  // Productions and restrictions are repeated children, so the node is walked in its own order and
  // each match is appended. Nothing is cleared first: reading into a reconstruction that already
  // has some adds to them.
  for (const auto& [key, child] : node) {
    if (key == kProductionKey) {
      readTree(child, *reconstruction.productions_.emplace_back(
                          reconstruction.CreateProduction(L"", ProductionRegion::Empty)));
    } else if (key == kRestrictionKey) {
      readTree(child, *reconstruction.restrictions_.emplace_back(new ReconstructionRestriction));
    }
  }
  // Blocks saved before reconstructions kept their folders through renames store none.
  reconstruction.folder_ = reconstruction.name_;
  readTreeValue(node, kFolderKey, reconstruction.folder_);
  // A division that succeeds gives a tile at least, so one is still owed.
  if (reconstruction.tiles_.IsEmpty()) reconstruction.tilingDirty_ = true;
  return true;
}

void writeTree(Tree& node, const Reconstruction& reconstruction) {
  FieldWriter fields(node);
  Reconstruction::ListIdentity(fields, reconstruction, Reconstruction::Alias::Stored);
  fields(kSrsKey, reconstruction.GetSpatialReference());
  writeConstraints(addChild(node, kConstraintsKey), reconstruction.constraints_);
  Reconstruction::ListSettings(fields, reconstruction);
  // Only the GUID goes into the node, not the triangulation itself.
  if (reconstruction.aeroTriangulation_) fields("AT", reconstruction.aeroTriangulation_->GetGUID());
  for (const auto& production : reconstruction.productions_) fields(kProductionKey, *production);
  for (const auto& restriction : reconstruction.restrictions_)
    fields(kRestrictionKey, *restriction);
  Reconstruction::ListEngineSettings(fields, reconstruction);
  // Left out when it equals the name, which is what readTree starts from. A reconstruction renamed
  // from A to B that kept its folder stores A; one whose name and folder are both A stores nothing
  // and gets A back from its name.
  if (reconstruction.folder_ != reconstruction.name_) {
    addTreeValue(node, kFolderKey, reconstruction.folder_);
  }
}

}  // namespace quiltmere::master
