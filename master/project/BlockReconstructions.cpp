/*
 * Keeps the block's list of reconstructions in step with their folders on disk. A reconstruction
 * has to point to this block before it can be added, and removing or clearing cuts that pointer
 * again. Adding may move it to another folder, since names and folders are compared separately.
 * The tile and cache methods go through the same list, and saving the block uses them to bring
 * tiles up to date and to sort out stale caches.
 */
#include <algorithm>

#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "master/NamedLists.h"
#include "master/project/AeroTriangulation.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {

bool AeroTriangulation::AddReconstruction(Reconstruction* reconstruction) {
  if (!reconstruction || reconstruction->GetAeroTriangulation() != this) return false;
  const auto& listed = GetReconstructions();
  if (std::find(listed.begin(), listed.end(), reconstruction) != listed.end()) return false;
  if (!checkReconstructionName(reconstruction->GetName())) return false;
  // Two of one name would share their folders, and overwrite each other's files.
  for (const auto& other : listed) {
    if (other->IsNamedLike(reconstruction->GetName())) {
      return fail("a reconstruction of this name is already in the block:",
                  reconstruction->GetName());
    }
  }
  // The folders chosen when it was made may have gone to another since.
  const bool folderTaken = HoldsReconstructionFolder(reconstruction->GetFolderName());
  const std::wstring folder = folderTaken ? FindFreeReconstructionFolder(reconstruction->GetName())
                                          : reconstruction->GetFolderName();
  if (folder.empty()) {
    return fail("no folder can be had for the reconstruction:", reconstruction->GetName());
  }
  // No list or folder has been changed up to here, so each refusal above leaves the block and the
  // reconstruction as they were.
  if (folderTaken) reconstruction->TakeFolder(folder);
  MarkModified();
  reconstructions_.emplace_back(reconstruction);
  return true;
}

bool AeroTriangulation::HoldsReconstructionFolder(const std::wstring& folder) const {
  const auto& listed = GetReconstructions();
  return std::any_of(listed.begin(), listed.end(), [&](const auto& reconstruction) {
    return namesAlike(reconstruction->GetFolderName(), folder);
  });
}

std::wstring AeroTriangulation::FindFreeReconstructionFolder(const std::wstring& name) const {
  const ProjectFolders folders = GetFolders();
  const auto isTaken = [&](const std::wstring& folder) {
    if (HoldsReconstructionFolder(folder)) return true;
    // A folder that no listed reconstruction holds can still have files on disk, so all three
    // places must be absent before the name counts as free. An empty path is not checked.
    for (const Path& path : {folders.GetReconstructionDir(folder_, folder),
                             folders.GetReconstructionResultDir(folder_, folder),
                             folders.GetReconstructionJobDir(folder_, folder)}) {
      if (!path.empty() && !isAbsent(path)) return true;
    }
    return false;
  };
  return firstFreeFolder(name, isValidReconstructionName, isTaken);
}

bool AeroTriangulation::RemoveReconstruction(Reconstruction* reconstruction) {
  const auto entry = std::find(reconstructions_.begin(), reconstructions_.end(), reconstruction);
  if (entry == reconstructions_.end()) return false;
  // This reference keeps the object alive once erase has dropped the one in the list; the code
  // below still uses it.
  const RefPtr<Reconstruction> removed = *entry;
  const Path folders[] = {removed->GetReconstructionPath(), removed->GetReconstructionResultPath()};
  reconstructions_.erase(entry);
  // A handle that outlives this call must not write into the folders of a later namesake.
  removed->aeroTriangulation_ = nullptr;
  MarkModified();

  // Folders that another reconstruction holds are not this one's to remove.
  for (const auto& other : reconstructions_) {
    // The removal has succeeded all the same; only the deletion of files is skipped.
    if (namesAlike(other->GetFolderName(), removed->GetFolderName())) return true;
  }
  for (const Path& folder : folders) {
    if (!folder.empty()) removeAll(folder);
  }
  return true;
}

// Unlike RemoveReconstruction, this leaves the folders on disk. Handles held elsewhere are cut off
// from the block before the list lets go of them.
void AeroTriangulation::ClearReconstructions() {
  MarkModified();
  for (const auto& reconstruction : reconstructions_) reconstruction->aeroTriangulation_ = nullptr;
  reconstructions_.clear();
}

bool AeroTriangulation::UpdateTileData() {
  bool updated = true;
  // The &= operator does not short-circuit, so the others are still updated after one has failed.
  for (const auto& reconstruction : reconstructions_) updated &= reconstruction->UpdateTileData();
  return updated;
}

// Returns the folders whose caches still hold, and expires the rest. Stage calls this before the
// new document takes its place, and Commit validates the returned folders once it has.
std::vector<Path> AeroTriangulation::ExpireTilingCaches(std::uint64_t stamp) {
  std::vector<Path> current;
  for (const auto& reconstruction : reconstructions_) {
    const Path folder = reconstruction->GetReconstructionPath();
    if (folder.empty()) continue;
    // During a save, savedSurveyStamp_ is still that of the last load or save, because NoteStored
    // runs only at the end of Commit.
    if (reconstruction->tilingCache_.Holds(folder, GetATFilePath(), stamp, savedSurveyStamp_)) {
      current.push_back(folder);
    } else {
      TilingCache::Expire(folder);
    }
  }
  return current;
}

}  // namespace quiltmere::master
