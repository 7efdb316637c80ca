/*
 * Files a tile's content by geographic cell and publishes it beside a root tileset that several
 * tiles share. Writing a node records its cell under the content file's path; ending the tree
 * takes the lock on the shared index, publishes content and tilesets, and then commits the tile's
 * entry. The records are cleared only after all of that, so a failed attempt leaves them in place.
 */
#include "mvs/lodmesh/cesium/GlobalCesiumLodMeshWriter.h"

#include <algorithm>

#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/storage/FileUtilities.h"
#include "mvs/lodmesh/JsonSceneIndex.h"
#include "mvs/lodmesh/cesium/B3dm.h"
#include "mvs/lodmesh/cesium/GridPublisher.h"

namespace quiltmere::mvs {
namespace {

/// Other tiles copy their files while they hold the lock.
constexpr std::chrono::seconds kLockTimeout{60};

}  // namespace

bool GlobalCesiumLodMeshWriter::Init() {
  if (!TilesetWriter::Init()) return false;
  auto* systems = core::SpatialReferenceManager::Instance();
  ecefToWgs84_ = core::SRSTransformation::Create(systems->GetECEF(), systems->GetWGS84());
  return ecefToWgs84_ != nullptr;
}

B3dmForm GlobalCesiumLodMeshWriter::ContentForm() const { return B3dmForm::BareGltf1; }

// The box centre is in ECEF, so it is transformed before its x and y can pick the cell at the
// node's level.
GeographicCell GlobalCesiumLodMeshWriter::CellOf(const LodNode* node) const {
  const Eigen::Vector3d centreInWgs84 = ecefToWgs84_->Transform(NodeBox(node).GetCenter());
  return GeographicCell::At(node->level, centreInWgs84.x(), centreInWgs84.y());
}

Path GlobalCesiumLodMeshWriter::ContentPath(const LodNode* node) const {
  const GeographicCell cell = CellOf(node);
  return cell.Folder() / concat(cell.column, 'A', ContentFileName(node));
}

bool GlobalCesiumLodMeshWriter::BeginTree(const LodTree* tree) {
  if (!tree) return false;
  std::int32_t minLevel = 0, maxLevel = 0;
  tree->LevelRange(minLevel, maxLevel);
  // The upper bound is left out: a range of 3 to 6 makes folders 3, 4 and 5.
  for (std::int32_t level = minLevel; level < maxLevel; ++level) {
    createDirectories(DocumentFolder() / std::to_string(level));
  }
  return true;
}

bool GlobalCesiumLodMeshWriter::WriteNode(const LodNode* node, MVSMesh* mesh,
                                          const Textures& textures) {
  if (!TilesetWriter::WriteNode(node, mesh, textures)) return false;
  // PublishFiles looks up written files by this path, so the key has to be spelled as in
  // writtenFiles_.
  cells_[DocumentFolder() / ContentPath(node)] = CellOf(node);
  return true;
}

bool GlobalCesiumLodMeshWriter::EndTree(const LodTree* tree) {
  if (!CanEnterTile(tree)) return false;
  SharedIndex file(RootTilesetPath(), lockType_);
  if (!file.Lock(kLockTimeout)) return false;
  auto index = JsonSceneIndex::Read(JsonSceneIndex::Kind::Tileset, file);
  if (!index) return false;
  GridPublisher publisher(DocumentFolder(), RootTilesetPath().parent_path());
  // Gathered before anything is published, so that it holds the earlier run's links and not the
  // new ones.
  const std::set<std::string> earlier = publisher.LinkedContent(WrittenTilesets());
  if (!PublishFiles(publisher)) return false;

  index->Enter(settings_.tileName,
               MakeSceneEntry(tree->Root(), toPath(settings_.tileName + L".json")));
  if (!index->Commit(file)) return false;
  // The content of an earlier run of this tile goes only once nothing can link it any more.
  publisher.RemoveUnlinked(earlier);
  writtenFiles_.clear();
  cells_.clear();
  return true;
}

std::vector<Path> GlobalCesiumLodMeshWriter::WrittenTilesets() const {
  std::set<Path> tilesets;
  for (const Path& file : writtenFiles_) {
    if (file.extension() == ".json") tilesets.insert(file);
  }
  return {tilesets.begin(), tilesets.end()};
}

bool GlobalCesiumLodMeshWriter::PublishFiles(GridPublisher& publisher) {
  const std::vector<Path> tilesets = WrittenTilesets();
  // Content goes before the tilesets that link it. Files without a cell, such as the tilesets, are
  // skipped here, and the first failure ends the work.
  for (Path& file : writtenFiles_) {
    const auto content = cells_.find(file);
    if (content != cells_.end() && !publisher.PublishContent(file, content->second)) return false;
  }
  return std::all_of(tilesets.begin(), tilesets.end(),
                     [&](const Path& file) { return publisher.PublishTileset(file); });
}

}  // namespace quiltmere::mvs
