/*
 * Creates blocks, ties them to their folders, and changes their simple properties. A block starts
 * out as loaded and empty; one that the project lists may then be set to unloaded, so that its
 * document is read on first use. Setters load the block before they assign, because a later load
 * could replace the new value with the stored one.
 */
#include "master/project/AeroTriangulation.h"

#include <algorithm>

#include "core/geodesy/SpatialReference.h"
#include "foundation/text/Log.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/ATOptions.h"
#include "master/project/ControlPoints.h"
#include "master/project/Project.h"
#include "master/project/TiePoints.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

// One cloud with a known system is enough. `Create` may give null, which counts as unknown.
bool hasKnownSystem(const PointClouds& clouds) {
  for (const auto& cloud : clouds.GetPointClouds()) {
    const RefPtr<core::SpatialReference> system =
        core::SpatialReference::Create(L"", cloud->GetSRS());
    if (system && !system->IsUnknown()) return true;
  }
  return false;
}

}  // namespace

AeroTriangulation::AeroTriangulation(const std::wstring& name, Project* project,
                                     const std::wstring& folder)
    : project_(project), createdTime_(utcNow()), lastModifiedTime_(createdTime_), folder_(folder) {
  name_ = name;
  photoGroups_ = PhotoGroups::Create(this);
  controlPoints_ = new ControlPoints(this);
  tiePoints_ = new TiePoints;
  // Must follow the photo groups and control points, which `ATOptions::Create` reads through this
  // block's getters.
  options_ = ATOptions::Create(this);
  // Taken last, over the finished content, as the base for finding later changes.
  fingerprint_ = Stamps().fingerprint;
}

// Defined here, where the classes that the header only declares are complete.
AeroTriangulation::~AeroTriangulation() = default;

AeroTriangulation* AeroTriangulation::Create(const std::wstring& name, Project* project) {
  return Create(name, project, name);
}

AeroTriangulation* AeroTriangulation::Create(const std::wstring& name, Project* project,
                                             const std::wstring& folder) {
  RefPtr<AeroTriangulation> block = new AeroTriangulation(name, project, folder);
  block->FindDocument();
  return block.release();
}

AeroTriangulation* AeroTriangulation::Create(const Entry& entry, Project* project) {
  // Projects saved before blocks kept their folders through renames store none.
  const std::wstring& folder = entry.folder.empty() ? entry.name : entry.folder;
  RefPtr<AeroTriangulation> block = Create(entry.name, project, folder);
  block->id_ = entry.id;
  block->alias_ = entry.alias;
  block->guid_ = entry.guid;
  block->isPhotoGroupOnly_ = entry.isPhotoGroupOnly;
  block->jobId_ = entry.jobId;
  block->completed_ = entry.completed;
  block->needLoad_ = entry.needLoad;
  // The constructor's fingerprint predates the values just copied; kept, it could make an
  // untouched block look changed.
  block->fingerprint_ = block->Stamps().fingerprint;
  // Such a block is not empty: its content is out of reach, or lost, and must not be saved as
  // empty over its folders.
  const bool stored = block->needLoad_ && !block->GetATFilePath().empty();
  if (!isValidBlockName(folder) || stored) block->state_ = State::Unloaded;
  return block.release();
}

// Does not call `FindDocument`, so an earlier document is not picked up. Without a project the
// name serves as folder unchecked.
AeroTriangulation* AeroTriangulation::CreateBlank(const std::wstring& name, Project* project) {
  RefPtr<AeroTriangulation> block = new AeroTriangulation(name, project, name);
  if (project && !block->TakeFreeFolder()) return nullptr;
  return block.release();
}

AeroTriangulation::Entry AeroTriangulation::GetEntry() const {
  // The order must match the members of `Entry`: swapped strings would still compile. A block made
  // as "A" and renamed "B" gives the folder "A"; one never renamed gives an empty folder.
  return {id_,
          name_,
          GetAlias(),
          guid_,
          folder_ == name_ ? std::wstring() : folder_,
          isPhotoGroupOnly_,
          jobId_,
          completed_,
          needLoad_};
}

bool AeroTriangulation::TakeFreeFolder() {
  const std::wstring folder = project_ ? project_->FindFreeFolder(name_) : std::wstring();
  if (folder.empty()) return fail("no folder can be had for the AT:", name_);
  // The block already has this folder, so it keeps its document and is not marked as moved.
  if (folder == folder_) return true;
  folder_ = folder;
  // Nothing of this block lies in the new folders yet, so nothing there is its own to keep.
  ownsDocument_ = false;
  MarkMoved();
  return true;
}

ProjectFolders AeroTriangulation::GetFolders() const {
  return project_ ? project_->GetFolders() : ProjectFolders();
}

void AeroTriangulation::MarkModified() {
  // Setters called while the document is being read must neither stamp the time nor start another
  // load.
  if (state_ == State::Reading) return;
  EnsureLoaded();
  lastModifiedTime_ = utcNow();
  modified_ = true;
}

void AeroTriangulation::SetName(const std::wstring& name) {
  // Setting the same name again still stamps the time.
  if (name == name_) return MarkModified();
  const bool accepted = project_ ? project_->AcceptsATName(name, this) : checkBlockName(name);
  if (!accepted || !RequireContent()) return;
  name_ = name;
  MarkModified();
}

// The value is not compared with the old one, so setting an equal value also counts as a
// modification.
template <class Member, class Value>
void AeroTriangulation::Change(Member& member, const Value& value) {
  MarkModified();
  member = value;
}

void AeroTriangulation::SetATOptions(ATOptions* options) { Change(options_, options); }

void AeroTriangulation::SetPositioningType(PositioningType type) { Change(positioningType_, type); }

void AeroTriangulation::SetJobId(const boost::optional<std::wstring>& id) { Change(jobId_, id); }

void AeroTriangulation::SetJobFeedbackPath(const boost::optional<std::wstring>& path) {
  Change(jobFeedbackPath_, path);
}

void AeroTriangulation::SetCompleted(bool completed) { Change(completed_, completed); }

void AeroTriangulation::SetCloneCompleted(bool completed) { Change(cloneCompleted_, completed); }

void AeroTriangulation::SetCameraUpdated(bool updated) { Change(cameraUpdated_, updated); }

void AeroTriangulation::SetPointClouds(PointClouds* clouds) {
  EnsureLoaded();
  pointClouds_ = clouds;
  // `HasOnlyPointClouds` is false for null, so `clouds` is dereferenced only when there is one.
  // The type is never set back here when other clouds follow.
  if (HasOnlyPointClouds() && hasKnownSystem(*clouds)) {
    positioningType_ = PositioningType::Geographic;
  }
}

// Clouds without points do not count. It reads the members directly, so the caller must have
// loaded the block.
bool AeroTriangulation::HasOnlyPointClouds() const {
  return pointClouds_ && pointClouds_->GetNumPoints() > 0 && photoGroups_->GetNumPhotos() == 0;
}

const std::vector<RefPtr<ControlPoint>>& AeroTriangulation::GetControlPointList() const {
  return GetControlPoints()->GetPoints();
}

bool AeroTriangulation::AddControlPoint(ControlPoint* point) {
  return GetControlPoints()->Add(point);
}

}  // namespace quiltmere::master
