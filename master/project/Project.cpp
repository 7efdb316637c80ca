/*
 * Holds the blocks of a project, creates, clones, finds and removes them, and hands out block and
 * photo IDs. One block is hidden and is recognised by its flag, not its name; it holds the
 * project's own photo groups, from which `CreateAT` fills a new block. `AddAT` is where a created
 * or cloned block has its name checked, gets its ID and joins the list. Removing a block takes its
 * folders along, unless another block holds them; the job folder also stays while an engine may
 * still write there.
 */
#include "master/project/Project.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/geodesy/SpatialReference.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/text/Log.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ProjectQueue.h"

namespace quiltmere::master {
namespace {

constexpr wchar_t kHiddenBlockName[] = L"_Quiltmere_PhotoGroups_";
/// For a project whose document lists no hidden block.
constexpr wchar_t kLateHiddenBlockName[] = L"QUILTMERE_PHOTOGROUP";

/// A document may hold any ID, so the counter stops at the largest one.
void raiseAbove(int& counter, int id) {
  // From 5, ID 7 raises the counter to 8 and ID 3 leaves it at 5. For the largest int, `id + 1`
  // would overflow, so the ID itself is used.
  counter = std::max(counter, id < std::numeric_limits<int>::max() ? id + 1 : id);
}

bool hasGeoreferencedPhoto(const PhotoGroups& groups) {
  bool found = false;
  groups.ForEachPhoto([&](const Photo& photo) {
    const auto system = photo.GetPoseMetaSRS();
    found |= system && system->definition != core::SpatialReference::UnknownSRWKT();
  });
  return found;
}

using BlockFolder = Path (ProjectFolders::*)(const std::wstring&) const;
/// The folders that a block holds under its folder's name, and that go with it.
constexpr std::array<BlockFolder, 4> kBlockFolderKinds = {
    &ProjectFolders::GetBlockDir, &ProjectFolders::GetBlockResultDir,
    &ProjectFolders::GetBlockJobDir, &ProjectFolders::GetBlockMatchesDir};
/// Those of its reconstructions, whose outputs outlive it.
constexpr std::array<BlockFolder, 2> kReconstructionFolderKinds = {
    &ProjectFolders::GetReconstructionsDir, &ProjectFolders::GetReconstructionResultsDir};

/// Whether the folder holds anything but the part files of a save that never took their places.
bool holdsFiles(const Path& folder) {
  if (isAbsent(folder)) return false;
  const auto entries = listFolder(folder);
  // A folder that cannot be listed counts as holding files, so its name is not given to a new
  // block.
  if (!entries) return true;
  return std::any_of(entries->begin(), entries->end(), [](const Path& entry) {
    return entry.extension() != ".tmp" || !isFile(entry);
  });
}

bool anyExists(const ProjectFolders& folders, const std::wstring& folder) {
  const auto exists = [&](BlockFolder kind) {
    const Path path = (folders.*kind)(folder);
    // An invalid name gives an empty path and so counts as free here, which lets the search in
    // `firstFreeFolder` end; that function then refuses the name.
    return !path.empty() && holdsFiles(path);
  };
  // Reconstruction folders count too, so that a new block does not get the outputs that a removed
  // one left behind.
  return std::any_of(kBlockFolderKinds.begin(), kBlockFolderKinds.end(), exists) ||
         std::any_of(kReconstructionFolderKinds.begin(), kReconstructionFolderKinds.end(), exists);
}

template <class Predicate>
AeroTriangulation* findBlock(const std::vector<RefPtr<AeroTriangulation>>& blocks,
                             const Predicate& matches) {
  const auto found = std::find_if(blocks.begin(), blocks.end(), matches);
  return found == blocks.end() ? nullptr : found->get();
}

}  // namespace

Project::Project() : pointClouds_(PointClouds::Create(this)) {}

Project::~Project() = default;

Project* Project::Create() {
  RefPtr<Project> project = new Project;
  const RefPtr<AeroTriangulation> hidden =
      AeroTriangulation::Create(kHiddenBlockName, project.get());
  hidden->isPhotoGroupOnly_ = true;
  project->AddAT(hidden.get());
  return project.release();
}

void Project::SetSpatialReference(const std::string& definition) {
  spatialReference_ = core::SpatialReference::Create(L"", definition);
}

PhotoGroups* Project::GetPhotoGroups() { return GetPhotoGroupsAT()->GetPhotoGroups(); }

AeroTriangulation* Project::GetPhotoGroupsAT() {
  if (AeroTriangulation* hidden = FindPhotoGroupsAT()) return hidden;
  // Listed without `AddAT`, so a block that already has this name cannot keep the project from
  // getting its hidden block. `FindPhotoGroupsAT` finds it by the flag.
  blocks_.emplace_back(AeroTriangulation::Create(kLateHiddenBlockName, this));
  blocks_.back()->isPhotoGroupOnly_ = true;
  return blocks_.back().get();
}

AeroTriangulation* Project::FindPhotoGroupsAT() const {
  return findBlock(blocks_, [](const auto& block) { return block->IsPhotoGroupOnly(); });
}

AeroTriangulation* Project::GetAT(const std::wstring& name) const {
  return findBlock(blocks_, [&](const auto& block) {
    // A hidden block is passed over, so `RemoveAT`, which looks here, cannot remove it.
    return block->GetName() == name && !block->IsPhotoGroupOnly();
  });
}

AeroTriangulation* Project::FindAT(const std::wstring& name) const {
  return findNamed(blocks_, name);
}

bool Project::AcceptsATName(const std::wstring& name, const AeroTriangulation* renamed) const {
  // Blocks whose names differ only in case would meet in one folder where case is ignored.
  const bool taken = std::any_of(blocks_.begin(), blocks_.end(), [&](const auto& block) {
    // `renamed` is left out of the comparison, so that "North" can become "north" without clashing
    // with itself.
    return block != renamed && namesAlike(block->GetName(), name);
  });
  if (taken) return failToClog("AT is already exist.");
  return checkBlockName(name);
}

std::wstring Project::FindFreeFolder(const std::wstring& name) const {
  const ProjectFolders folders = GetFolders();
  const auto isTaken = [&](const std::wstring& folder) {
    const bool held = std::any_of(blocks_.begin(), blocks_.end(), [&](const auto& block) {
      // Folder names are compared, not block names: a listed block holds its folder name even if
      // nothing has been written there yet.
      return namesAlike(block->GetFolderName(), folder);
    });
    return held || anyExists(folders, folder);
  };
  return firstFreeFolder(name, isValidBlockName, isTaken);
}

AeroTriangulation* Project::CreateAT(const std::wstring& name,
                                     const std::optional<std::wstring>& photoBlock) {
  // Asked before the photo groups are copied; `AddAT` asks again when it lists the block. Until
  // then only the local `RefPtr` holds the block, so a failure on the way leaves the list without
  // it.
  if (!AcceptsATName(name)) return nullptr;
  const RefPtr<AeroTriangulation> block = AeroTriangulation::CreateBlank(name, this);
  if (!InitATPhotoGroups(*block, photoBlock) || !AddAT(block.get())) return nullptr;
  if (pointClouds_->GetSize() > 0) block->SetPointClouds(pointClouds_->Clone());
  return block.get();
}

bool Project::InitATPhotoGroups(AeroTriangulation& block,
                                const std::optional<std::wstring>& photoBlock) {
  if (!GetPhotoGroupsAT()->RequireContent()) return false;
  PhotoGroups* groups = GetPhotoGroups();
  // The choice looks at all of the project's groups, even when only one photo block is copied: one
  // photo with a known system makes the new block geographic.
  block.SetPositioningType(hasGeoreferencedPhoto(*groups) ? PositioningType::Geographic
                                                          : PositioningType::Local);
  if (!photoBlock) return block.GetPhotoGroups()->CopyFrom(groups);
  return block.GetPhotoGroups()->CopyFromPhotoBlock(groups->GetPhotoBlock(*photoBlock));
}

AeroTriangulation* Project::CloneAT(const std::wstring& name) {
  AeroTriangulation* source = FindAT(name);
  const RefPtr<AeroTriangulation> clone = source ? source->Clone() : nullptr;
  // `AddAT` refuses null, which covers both an unknown name and a failed clone.
  if (!AddAT(clone.get())) return nullptr;
  clone->SetPointClouds(pointClouds_->Clone());
  return clone.get();
}

bool Project::AddAT(AeroTriangulation* block) {
  if (!block || block->GetProject() != this || !AcceptsATName(block->GetName())) return false;
  block->SetID(NextATId());
  blocks_.emplace_back(block);
  return true;
}

bool Project::RemoveAT(const std::wstring& name) {
  // This reference keeps the block alive after `erase`, since the lines below still use it.
  const RefPtr<AeroTriangulation> block = GetAT(name);
  if (!block) return false;
  // An engine at work on the block's job leaves its result in the block's folders when it is done,
  // and the job's feedback in the job folder, which stays so that no later block is given them.
  const boost::optional<std::wstring> job = block->GetJobId();
  const bool engineMayWrite = job && mayStillBeWorkedOn(*this, *job);
  blocks_.erase(std::find(blocks_.begin(), blocks_.end(), block));
  // A handle that outlives this call must not write into the folders of a later namesake.
  block->project_ = nullptr;

  // Must follow `erase`, or the block would match its own folder name and its folders would never
  // be removed.
  const bool folderShared = std::any_of(blocks_.begin(), blocks_.end(), [&](const auto& other) {
    return namesAlike(other->GetFolderName(), block->GetFolderName());
  });
  if (folderShared) {
    logError("the folders of the AT ", name, " are kept, since another AT holds them");
    return true;
  }
  const ProjectFolders folders = GetFolders();
  for (const auto kind : kBlockFolderKinds) {
    const Path folder = (folders.*kind)(block->GetFolderName());
    if (folder.empty() || (engineMayWrite && kind == &ProjectFolders::GetBlockJobDir)) continue;
    // A folder that cannot be removed costs a warning only, as the block is already off the list.
    // Files left in it make `FindFreeFolder` choose another name.
    if (const auto error = removeAll(folder)) logWarning(error.message(), ": ", quotedPath(folder));
  }
  return true;
}

int Project::NextATId() { return blockIds_.Next(blocks_); }

int Project::NewUniquePhotoId() {
  const int id = uniquePhotoId_;
  raiseAbove(uniquePhotoId_, id);
  return id;
}

void Project::ReservePhotoIds(const PhotoGroups& groups) {
  // The counter ends above the largest ID, whatever the order: from 10, photos 25 and 4 give 26.
  groups.ForEachPhoto([this](const Photo& photo) { raiseAbove(uniquePhotoId_, photo.GetID()); });
}

void Project::UpdateUniquePhotoId() {
  // A block reserves the IDs of its photos as it loads.
  if (AeroTriangulation* hidden = FindPhotoGroupsAT()) hidden->Load();
}

}  // namespace quiltmere::master
