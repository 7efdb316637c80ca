/*
 * Divides the region into tiles and writes their data, each only when it is due. While
 * tilingDirty_ is set the tiles must be divided again; while tileDataDirty_ is set the files of
 * the present tiles must be written. GetTiles turns the first into the second, and UpdateTileData
 * or UpdateTileDataFor clears the second. The tiling behind them is kept in divideTiling_ until
 * the survey stamp changes.
 */
#include <set>

#include "foundation/text/Log.h"
#include "master/project/AeroTriangulation.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/reconstruction/TilesPly.h"
#include "master/tiling/DivideTiling.h"

namespace quiltmere::master {
namespace {

constexpr char kNoTilingText[] = "Create DivideTiling Failed";
constexpr std::size_t kFewestOutlinePoints = 3;

}  // namespace

// The triangulation must not be null here; both callers check it first.
RefPtr<DivideTiling> Reconstruction::CreateDivideTiling(std::uint64_t surveyStamp) {
  const Path folder = GetReconstructionPath();
  // The block's origin may have moved since the frames were last connected.
  if (folder.empty() || !ConnectFrames(spatialReference_.get())) return nullptr;

  const Path document = aeroTriangulation_->GetATFilePath();
  const std::uint64_t savedStamp = aeroTriangulation_->GetSavedSurveyStamp();
  if (tilingCache_.Holds(folder, document, surveyStamp, savedStamp)) {
    TilingCache::Validate(folder, document);
  } else {
    TilingCache::Expire(folder);
    tilingCache_ = {};
  }
  RefPtr<DivideTiling> tiling = DivideTiling::Create(this);
  if (tiling) tilingCache_.Record(folder, surveyStamp);
  // The survey in memory differs from the saved one, so the folder's cache is expired right after
  // use. The record in tilingCache_ stays, so a later call can still ask Holds about it.
  if (surveyStamp != savedStamp) TilingCache::Expire(folder);
  return tiling;
}

RefPtr<DivideTiling> Reconstruction::GetDivideTiling() {
  if (!aeroTriangulation_) return nullptr;
  const std::uint64_t stamp = aeroTriangulation_->GetSurveyStamp();
  if (!divideTiling_ || stamp != divideTilingStamp_) {
    // Two sets of tracks may not fit the memory.
    divideTiling_ = nullptr;
    divideTiling_ = CreateDivideTiling(stamp);
    // Recorded even when creation failed; the null tiling alone makes the next call try again.
    divideTilingStamp_ = stamp;
  }
  // Repeated on every call, because the region may have changed since the tiling was made.
  if (divideTiling_ && roi_.IsValid()) divideTiling_->SetRegion(roi_);
  return divideTiling_;
}

bool Reconstruction::GetBoundingBox(BoundingBox3D& box) {
  // The first call without a valid region fixes it to the fitted one, and later calls return that
  // until something resets roi_, as a new reference system does.
  if (!roi_.IsValid()) {
    const RefPtr<DivideTiling> tiling = GetDivideTiling();
    if (!tiling) return false;
    roi_ = tiling->GetFitRegion();
    smartBox_ = tiling->GetSmartBox();
  }
  box = roi_;
  return true;
}

bool Reconstruction::DivideTiles() {
  logToClog(LogLevel::Info, "Begin divide tiles");
  // Cleared before anything can fail, so without a tiling the list is empty and holds no tiles of
  // an earlier division.
  tiles_.Clear();
  const RefPtr<DivideTiling> tiling = GetDivideTiling();
  if (!tiling) return failToClog(kNoTilingText);
  tiling->SetRestrictions(restrictions_);
  if (!tiling->Divide(tiles_, EmptyTiles::Discard)) return failToClog("Dividing Tiles Failed");
  if (!WriteTilesPly(tiles_, GetReconstructionPath())) return false;
  logToClog(LogLevel::Info, "End divide tiles");
  return true;
}

TileList& Reconstruction::GetTiles() {
  // A failed division leaves tilingDirty_ set, so every later call tries again. The list returned
  // may then be empty.
  if (tilingDirty_ && DivideTiles()) {
    tilingDirty_ = false;
    tileDataDirty_ = true;
  }
  return tiles_;
}

bool Reconstruction::UpdateTileData() {
  if (!tilingDirty_ && !tileDataDirty_) return true;
  if (!checkFolderName(name_)) {
    // The document must not pass stale tiles off as current.
    if (tilingDirty_) tiles_.Clear();
    return false;
  }
  // Having nothing to write counts as success, even after a failed division. In that case
  // tilingDirty_ is still set and the next call divides again.
  if (GetTiles().IsEmpty()) return true;
  // The flag can still be set with tiles in the list: DivideTiles fills them before WriteTilesPly,
  // which may fail.
  if (tilingDirty_ || !SaveTilesLayout(tiles_) || !SaveConstraints()) return false;
  tileDataDirty_ = false;
  return true;
}

bool Reconstruction::UpdateTileDataFor(const TileList& tiles) {
  if (!checkFolderName(name_)) return false;
  GetTiles();
  if (tilingDirty_) return false;

  // Tiles of one name share a folder, so the others are written only where these have none.
  TileList others(this);
  if (tileDataDirty_) {
    std::set<std::wstring> names;
    for (const auto& tile : tiles) names.insert(tile->GetName());
    // With A, B and C in the reconstruction and B passed in, others gets A and C, and B is written
    // below from the caller's own object, with its photos.
    for (const auto& tile : tiles_) {
      if (names.count(tile->GetName()) == 0) others.Add(tile.get());
    }
  }
  if (!others.IsEmpty() && !SaveTilesLayout(others)) return false;
  if (!SaveTilesLayout(tiles, PhotoList::Write) || (tileDataDirty_ && !SaveConstraints()))
    return false;
  // Cleared only once the other tiles, the given ones and the constraints are all written. After a
  // failure on the way, the next call writes everything again.
  tileDataDirty_ = false;
  return true;
}

double Reconstruction::EstimateMaximumMemoryUsageForTiles(TileList& tiles) {
  const RefPtr<DivideTiling> tiling = GetDivideTiling();
  if (!tiling) {
    logToClog(LogLevel::Error, kNoTilingText);
    return 0;
  }
  // The estimate is kept twice: with the tiling settings and as the value stored under
  // TileMemSize.
  tileMemSize_ = tiling_.estimateMaximumMemoryUsage = tiling->EstimateTileMemory(tiles);
  return tileMemSize_;
}

double Reconstruction::GetTileSizeByMaximumMemory(double maximumMemory) {
  // A tiling of its own, so that the restrictions of earlier divisions have no say.
  const RefPtr<DivideTiling> tiling =
      aeroTriangulation_ ? CreateDivideTiling(aeroTriangulation_->GetSurveyStamp()) : nullptr;
  if (!tiling) logError(kNoTilingText);
  // Without a valid region there is nothing to divide, so the answer is 0, as when the tiling
  // fails.
  if (!tiling || !roi_.IsValid()) return 0;
  tiling->SetRegion(roi_);
  return tiling->FindTileSizeForMemory(maximumMemory);
}

const quiltmereSDK::Polygon2D* Reconstruction::GetFitPhotosPolygon() {
  const quiltmereSDK::Polygon2D& outline =
      divideTiling_ ? divideTiling_->GetFitPhotosPolygon() : fitPhotosPolygon_;
  if (outline.GetExternalRing().points.size() < kFewestOutlinePoints) return nullptr;
  // Copied so that the outline survives the tiling and can be stored. An outline of two points or
  // fewer encloses nothing and returns above, leaving the stored one as it was. The pointer is to
  // the member, so a later call may change what it points to.
  fitPhotosPolygon_ = outline;
  return &fitPhotosPolygon_;
}

}  // namespace quiltmere::master
