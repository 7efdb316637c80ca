/*
 * Carries out one production task: it reads the tile's order from the task definition, loads the
 * block's tie points, builds a `Surface` through them and has a format's writer put it on disk.
 * `TileOrder` carries the settings from step to step; `readOrder` fills most of it and `runTile`
 * adds the output path before the writer is created. Orders that cannot be met are refused before
 * any surface is built. From then on the two callbacks decide whether the work may go on.
 */
#include "core/camera/Calibration.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "core/geometry/GeometryTree.h"
#include "examples/engine/Surface.h"
#include "examples/engine/Tasks.h"
#include "mvs/lodmesh/LodMeshWriterFactory.h"

namespace quiltmere::engine {
namespace {

using mvs::LodFormat;

// Four children to a node make this 21 nodes in three levels.
constexpr int kLevelsBelowRoot = 2;
/// The "LodType" of formats whose files do not link to each other.
constexpr int kSingleMesh = 0;

/// What the task definition says of one tile.
struct TileOrder {
  // The folder from which `readTiePoints` loads the block's result.
  Path blockResultFolder;
  Path publishPath;
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  mvs::BoundingBox3D region;
  std::string meshSRS;
  int lodType = kSingleMesh;
  // Goes to the writer factory as a whole, once `outputPath` is set.
  mvs::LodMeshWriterSettings settings;
};

// Each lookup runs only if its parent was found, so a gap anywhere on the way ends as a null `lod`
// or `region` and one test covers them all. An invalid region or an empty publish path is refused
// at the end.
bool readOrder(const Tree& definition, TileOrder& order) {
  const Tree* block = findChild(definition, "TaskDefinition.Project.AT");
  const Tree* tile = block ? findChild(*block, "Reconstruction") : nullptr;
  const Tree* mesh = tile ? findChild(*tile, "MVSOption") : nullptr;
  const Tree* lod = mesh ? findChild(*mesh, "LodMeshOptions") : nullptr;
  const Tree* region = mesh ? findChild(*mesh, "Region") : nullptr;
  if (!lod || !region) return false;

  mvs::LodMeshWriterSettings& settings = order.settings;
  // Matches `Surface::Grow`, which splits a node in four over x and y.
  settings.treeType = mvs::LodTreeType::Square;
  // The whole subtree goes along, besides the values that are read from it one by one here.
  settings.options = *lod;
  readTreeValue(*block, "ResultPath", order.blockResultFolder);
  readTreeValue(*tile, "PublishPath", order.publishPath);
  readTreeValue(*tile, "TileName", settings.tileName);
  readTreeValue(*tile, "ReconSRS", settings.treeSRS);
  readTreeValue(*tile, "OutputSRS", settings.outputSRS);
  readTreeValue(*tile, "MeshSRS", order.meshSRS);
  readTreeValue(*lod, "LodType", order.lodType);
  readTreeValue(*lod, "Format", settings.formatCode);
  for (int channel = 0; channel < 3; ++channel) {
    readTreeValue(*mesh, concat("UnTexturedColor.", std::array{"Red", "Green", "Blue"}[channel]),
                  settings.untexturedColor[channel]);
  }
  if (const Tree* origin = findChild(*mesh, "Origin")) core::readPoint3D(*origin, settings.origin);
  core::readBoundingBox(*region, order.region);
  // Set only when the mesh system is an ENU definition; `treeToMesh` goes by its presence to
  // choose the target system.
  if (const auto place = core::parseENUDefinition(order.meshSRS)) {
    settings.meshENUOrigin = std::pair(place->x(), place->y());
  }
  return order.region.IsValid() && !order.publishPath.empty();
}

/// Where the production's index looks for the tile's files, and the production's folder.
std::pair<Path, Path> placeOf(const TileOrder& order) {
  const Path tileFolder = toPath(order.settings.tileName);
  // With publish path P/Scene and tile T1, the files and the production are at P/Scene/T1 and
  // P/Scene for `GlobalCesium`, P and P for `I3S`, P/Data/T1 and P for `ThreeMX`, and P/Scene and
  // P otherwise.
  switch (order.settings.formatCode) {
    case LodFormat::GlobalCesium:
      // All tiles publish into the production's folder, from folders of their own.
      return {order.publishPath / tileFolder, order.publishPath};
    case LodFormat::I3S:
      return {order.publishPath.parent_path(), order.publishPath.parent_path()};
    case LodFormat::ThreeMX:
      return {order.publishPath.parent_path() / "Data" / tileFolder,
              order.publishPath.parent_path()};
    default:
      return {order.publishPath, order.publishPath.parent_path()};
  }
}

/// The tie points of the block, in the system of the tile's box.
std::optional<std::vector<ColouredPoint>> readTiePoints(const TileOrder& order) {
  const RefPtr<core::Calibration> result = core::Calibration::Create();
  // No value means that the block could not be read, which fails the task. An empty list is a
  // valid answer and leads to a flat, grey tile.
  if (!result->Load(toWide(order.blockResultFolder / "CR.bin"))) return std::nullopt;
  std::vector<Eigen::Vector3d> positions;
  // Every track is copied, in order, so that index i still finds its colour after the conversion.
  for (const auto& track : result->tracks) positions.push_back(track.position);

  auto* systems = core::SpatialReferenceManager::Instance();
  const core::SpatialReference* tileSystem =
      order.settings.treeSRS.empty() ? nullptr : systems->GetOrCreate(order.settings.treeSRS, L"");
  // Only a geographic result is converted, from ECEF. Otherwise, or when the tile names no system,
  // the positions are used as they stand.
  if (result->geographic && tileSystem) {
    const RefPtr<core::SRSTransformation> toTile =
        core::SRSTransformation::Create(systems->GetECEF(), tileSystem);
    if (!toTile || !toTile->TransformPoints(positions)) return std::nullopt;
  }
  std::vector<ColouredPoint> points;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const auto& flags = result->tracks[i].flags;
    // Points that are not finite are dropped only now, as dropping them earlier would shift the
    // indices. A NaN distance would upset the sorting in `Surface`. The first three flags are the
    // colour.
    if (positions[i].allFinite()) points.push_back({positions[i], {flags[0], flags[1], flags[2]}});
  }
  return points;
}

/// From the tile's system to that of the meshes: the ENU frame when there is one, or else the
/// output's. Null when they are one, or either is not known.
RefPtr<core::SRSTransformation> treeToMesh(const TileOrder& order) {
  const auto& settings = order.settings;
  const std::string& meshSRS = settings.meshENUOrigin ? order.meshSRS : settings.outputSRS;
  // With null, `Surface` leaves its vertices in the tile's system.
  if (settings.treeSRS.empty() || meshSRS.empty() || settings.treeSRS == meshSRS) return nullptr;
  auto* systems = core::SpatialReferenceManager::Instance();
  return core::SRSTransformation::Create(systems->GetOrCreate(settings.treeSRS, L""),
                                         systems->GetOrCreate(meshSRS, L""));
}

std::wstring formatName(LodFormat format) { return std::to_wstring(static_cast<int>(format)); }

}  // namespace

// The surface is complete in memory before the writer gets any of it. Progress is reported once,
// between the two.
Outcome runTile(const job::PoppedTask& pop, const Progress& progress, const Held& held) {
  TileOrder order;
  if (!readOrder(pop.task->GetProperty(), order)) {
    return Outcome::Failed(L"the task does not say which tile to make, or where");
  }
  const LodFormat format = order.settings.formatCode;
  // Formats that this engine does not make are refused before the tie points are loaded.
  if (format == LodFormat::LAS) return Outcome::Failed(L"this engine makes no point clouds");
  if (format == LodFormat::FastOrthoMosaic) return Outcome::Failed(kNoRasters);
  const auto points = readTiePoints(order);
  if (!points) return Outcome::Failed(L"cannot read the tie points of the block");

  const auto [folder, production] = placeOf(order);
  // Built from the production's folder, which for some formats is not the parent of `folder`.
  order.settings.outputPath = production / toPath(order.settings.tileName);
  // Kept here because `Surface` holds only a plain pointer to it.
  const RefPtr<core::SRSTransformation> toMesh = treeToMesh(order);
  // Files that do not link to each other cannot form a tree, so such a tile is the root alone.
  const int levels = order.lodType == kSingleMesh ? 0 : kLevelsBelowRoot;
  const Surface surface(*points, order.region, levels, toMesh.get());
  if (!surface.IsValid()) return Outcome::Failed(L"the tile cannot be placed in the mesh system");
  if (!progress(50)) return Outcome::Stopped();

  const RefPtr<mvs::LodMeshWriter> writer =
      mvs::createLodMeshWriter(order.settings, LockType::FileLock);
  if (!writer) return Outcome::Failed(L"no writer takes format " + formatName(format));
  writer->SetTileName(order.settings.tileName);
  bool stopped = false;
  // Once the task is lost, `stopped` stays true and `held` is not asked again, even if it would
  // now say yes.
  const auto stillHeld = [&] { return !(stopped = stopped || !held()); };
  if (!surface.Write(*writer, folder, stillHeld)) {
    // `Write` returns false in both cases; the flag tells a lost task, which is no failure, from a
    // writer that failed.
    if (stopped) return Outcome::Stopped();
    return Outcome::Failed(L"the writer of format " + formatName(format) + L" failed");
  }
  return Outcome::Completed();
}

}  // namespace quiltmere::engine
