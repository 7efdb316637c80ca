/*
 * Keeps the settings, productions and folders of one reconstruction in an AT block. Setters that
 * shape the tiles only raise tilingDirty_, and the division waits until tiles are asked for.
 * Changes stamp the time here and pass the stamp on to the block. The folder name is held apart
 * from the display name, so working and result paths follow folder_ and survive a rename. The
 * block can be gone, so methods test the pointer and fall back to zeros or empty values.
 */
#include "master/reconstruction/Reconstruction.h"

#include <algorithm>

#include "core/geodesy/SRSTransformation.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "master/tiling/DivideTiling.h"

namespace quiltmere::master {
namespace {

/// The edge of a suitable tile, in pixels of the finest photos.
constexpr double kFewestTilePixels = 3000;
constexpr double kMostTilePixels = 6000;
/// Scanned points take far less memory than photos of the same resolution.
constexpr double kTileFactorWithoutTracks = 10;

/// A stored folder, spelled alike however it was written.
std::wstring folderText(const std::wstring& stored) {
  // Both "Out/./A" and "Out/B/../A" become "Out/A", so that two spellings of one folder compare as
  // equal.
  return toWide(toForwardSlashes(toPath(stored)).lexically_normal());
}

}  // namespace

Reconstruction::Reconstruction(const std::wstring& name, AeroTriangulation* block)
    : aeroTriangulation_(block),
      folder_(name),
      createdTime_(utcNow()),
      options_(ReconstructionOptions::Create()),
      tiles_(this) {
  // The name belongs to a base class, so it cannot stand in the initializer list.
  name_ = name;
}

// Defined here because the header only declares classes such as DivideTiling ahead, while the
// members that hold them need the full definition to let go of them.
Reconstruction::~Reconstruction() = default;

Reconstruction* Reconstruction::Create(const std::wstring& name, AeroTriangulation* block) {
  if (!block || !checkReconstructionName(name)) return nullptr;
  RefPtr<Reconstruction> reconstruction = new Reconstruction(name, block);
  // Its files may be written before it is listed, so they must not go into another's folders.
  reconstruction->folder_ = block->FindFreeReconstructionFolder(name);
  reconstruction->lastModifiedTime_ = reconstruction->createdTime_;
  // The constructor leaves this flag false, as it also serves for reading a document. A new
  // reconstruction has no tiles yet, so the first request must divide.
  reconstruction->tilingDirty_ = true;
  // Without a usable reference system the RefPtr frees the object on return, and the caller gets
  // null.
  return reconstruction->ChooseSpatialReference() ? reconstruction.release() : nullptr;
}

void Reconstruction::MarkModified() {
  lastModifiedTime_ = utcNow();
  if (aeroTriangulation_) aeroTriangulation_->MarkModified();
}

void Reconstruction::SetName(const std::wstring& name) {
  if (name != name_) {
    if (!checkReconstructionName(name)) return;
    if (aeroTriangulation_) {
      for (const auto& other : aeroTriangulation_->GetReconstructions()) {
        // Skipping the reconstruction itself allows a rename that changes only the case, such as
        // "north" to "North".
        if (other != this && other->IsNamedLike(name)) {
          return logError("a reconstruction of this name is already in the block:", name);
        }
      }
    }
  }
  KernelBase::SetName(name);
}

bool Reconstruction::IsNamedLike(const std::wstring& name) const { return namesAlike(name_, name); }

void Reconstruction::MarkTilesStale() {
  tilingDirty_ = true;
  MarkModified();
}

void Reconstruction::SetBoundingBox(const BoundingBox3D& box) {
  if (!box.IsValid()) return logError("boundingbox is invalid");
  // Setting the same box again must not make the tiles stale, since that would force a needless
  // division.
  if (box.min == roi_.min && box.max == roi_.max) return;
  roi_ = box;
  MarkTilesStale();
}

void Reconstruction::SetTiling(const Tiling& tiling) {
  if (dividesAlike(tiling, tiling_)) return;
  tiling_ = tiling;
  MarkTilesStale();
}

void Reconstruction::SetRestrictions(RestrictionList restrictions) {
  const auto isNull = [](const auto& restriction) { return !restriction; };
  restrictions.erase(std::remove_if(restrictions.begin(), restrictions.end(), isNull),
                     restrictions.end());
  // The new list is not compared with the old one, so even an equal list makes the tiles stale.
  restrictions_ = std::move(restrictions);
  MarkTilesStale();
}

void Reconstruction::SetOptions(const ReconstructionOptions* options) {
  if (!options) return;
  // The copy is made before the old options are let go, so passing the reconstruction's own
  // options works. Tiles are not marked stale by this.
  options_ = options->Clone();
  MarkModified();
}

void Reconstruction::GetResolution(double& minimum, double& median, double& maximum) const {
  boost::optional<double> lowest, middle, highest;
  if (aeroTriangulation_) aeroTriangulation_->GetResolutionRange(lowest, middle, highest);
  // The three values count only together: if one is missing, all are reported as 0, so callers
  // never see a partly filled range.
  const bool known = lowest && middle && highest;
  minimum = known ? *lowest : 0;
  median = known ? *middle : 0;
  maximum = known ? *highest : 0;
}

void Reconstruction::GetSuitableTileSize(double& lower, double& upper) {
  double finest = 0, median = 0, coarsest = 0;
  GetResolution(finest, median, coarsest);
  const bool hasTracks = aeroTriangulation_ && aeroTriangulation_->HasTracks();
  const double scale = GetUnitScale() * (hasTracks ? 1 : kTileFactorWithoutTracks);
  // With a finest resolution of 0.02, a unit scale of 1 and tracks, the range is 60 to 120;
  // without tracks it is 600 to 1200. An unknown resolution gives 0 for both ends.
  lower = finest * kFewestTilePixels * scale;
  upper = finest * kMostTilePixels * scale;
}

Production* Reconstruction::CreateProduction(const std::wstring& name, ProductionRegion region) {
  RefPtr<Production> production = new Production(this, name);
  // GetBoundingBox writes straight into the production's region, and may first fix the
  // reconstruction's own. Its success is not enough, because a block without points yields an
  // empty box; hence the second test.
  if (region == ProductionRegion::UseBoundingBox &&
      !(GetBoundingBox(production->roi) && production->roi.IsValid())) {
    return nullptr;
  }
  return production.release();
}

bool Reconstruction::AddProduction(Production* production) {
  if (!production) return false;
  // A later production's folder is named after it.
  const bool namesItsFolder = production->isDefaultProduction == false;
  if (namesItsFolder && !checkFolderName(production->GetName())) return false;
  for (const auto& listed : productions_) {
    if (namesAlike(listed->GetName(), production->GetName())) return false;
    // An empty path is not compared, so productions whose folder is still undecided do not clash
    // with each other.
    if (!production->productionPath.empty() &&
        namesAlike(folderText(listed->productionPath), folderText(production->productionPath))) {
      return fail("a production of this folder is already in the reconstruction:",
                  production->productionPath);
    }
  }
  productions_.emplace_back(production);
  MarkModified();
  return true;
}

// Builds a path relative to the project's folder and reserves nothing: until the production is
// listed or files are written there, a second call can return the same path.
std::wstring Reconstruction::FindFreeProductionPath(const std::wstring& name) const {
  if (!aeroTriangulation_ || !aeroTriangulation_->GetProject()) return {};
  const Path projectDir = aeroTriangulation_->GetProject()->GetProjectDir();
  const std::wstring results = GetProductionsFolder(folder_);
  const auto isTaken = [&](const std::wstring& folder) {
    const std::wstring path = results + folder;
    for (const auto& listed : productions_) {
      if (namesAlike(folderText(listed->productionPath), folderText(path))) return true;
    }
    // Listed productions may have written nothing yet, and files may remain from productions no
    // longer listed, so both the list and the disk are asked.
    return !projectDir.empty() && !isAbsent(projectDir / toPath(path));
  };
  const auto isValid = [](const std::wstring& folder) { return isPathComponent(folder); };
  const std::wstring folder = firstFreeFolder(name, isValid, isTaken);
  return folder.empty() ? folder : results + folder;
}

std::wstring Reconstruction::GetProductionsFolder(const std::wstring& folder) const {
  // For block folder "B" and folder "R" this gives "Project/Result/Reconstruction/B/R/".
  // TakeFolder relies on the closing slash when it compares prefixes.
  return L"Project/Result/Reconstruction/" + GetBlockFolderName() + L'/' + folder + L'/';
}

void Reconstruction::TakeFolder(const std::wstring& folder) {
  // Both prefixes must be worked out before folder_ changes, as the old one is needed to recognise
  // the outputs that have to follow.
  const std::wstring before = GetProductionsFolder(folder_);
  const std::wstring after = GetProductionsFolder(folder);
  for (const auto& production : productions_) {
    // Left where it was, an output would be written into the folder of the one listed before.
    const std::wstring stored = folderText(production->productionPath);
    // Going from "R" to "R2", an output in ".../R/Out" becomes ".../R2/Out". The slash that ends
    // the prefix keeps ".../R10/Out" from matching, and outputs elsewhere keep their path.
    if (stored.compare(0, before.size(), before) == 0) {
      production->productionPath = after + stored.substr(before.size());
    }
  }
  folder_ = folder;
  MarkMoved();
}

ProjectFolders Reconstruction::GetFolders() const {
  return aeroTriangulation_ ? aeroTriangulation_->GetFolders() : ProjectFolders();
}

std::wstring Reconstruction::GetBlockFolderName() const {
  return aeroTriangulation_ ? aeroTriangulation_->GetFolderName() : L"";
}

Path Reconstruction::GetReconstructionPath() const {
  return GetFolders().GetReconstructionDir(GetBlockFolderName(), folder_);
}

Path Reconstruction::GetReconstructionResultPath() const {
  return GetFolders().GetReconstructionResultDir(GetBlockFolderName(), folder_);
}

Path Reconstruction::GetJobDir() const {
  return GetFolders().GetReconstructionJobDir(GetBlockFolderName(), folder_);
}

Path Reconstruction::GetCachePath() const {
  // A folder that was set wins even if it is an empty path; the default applies only while none
  // has been set.
  return cachePath_.value_or(
      toForwardSlashes(GetFolders().GetReconstructionCacheDir(GetBlockFolderName())));
}

Path Reconstruction::GetImageCachePath() const {
  return imageCachePath_.value_or(toForwardSlashes(GetFolders().GetImageCacheDir()));
}

}  // namespace quiltmere::master
