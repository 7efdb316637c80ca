/*
 * Keeps the state of a tile's job, finds the job's files, and moves the tile to and from a tree.
 * Paths are built on each call from the owner's job folder and the tile's name, so they follow a
 * change of either and are empty once the owner is gone.
 */
#include "master/reconstruction/Tile.h"

#include "core/geometry/GeometryTree.h"
#include "foundation/text/TreeFields.h"
#include "master/project/ProjectFolders.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {

using quiltmereSDK::JobPriority;

Tile::Tile(Reconstruction* owner) : owner_(owner) {}

Tile* Tile::Create(Reconstruction* owner) { return new Tile(owner); }

Tile* Tile::Clone() const {
  // Everything is copied first, including the current job id and the completed mark. As the
  // original id is then dropped, the next id given to the clone becomes its original one.
  Tile* clone = new Tile(*this);
  clone->originalJobId_.reset();
  clone->resetMode.reset();
  clone->refAffected = 0;
  clone->geomDirty = false;
  return clone;
}

void Tile::SetJobId(boost::optional<std::wstring> id) {
  // Must come before the move below, which empties id. Setting a, then b, leaves b as the job and
  // a as the original; setting none clears both, and the next id counts as the first again.
  if (!id || !originalJobId_) originalJobId_ = id;
  jobId_ = std::move(id);
}

// The boxes, the priority and the reset mode are left as they are.
void Tile::ForgetJob() {
  SetJobId(boost::none);
  jobFeedbackPath.reset();
  completed = false;
  runHost.clear();
  lastUpdateTime.clear();
}

Path Tile::GetJobDir() const {
  return owner_ ? ProjectFolders::JoinName(owner_->GetJobDir(), name_) : Path();
}

Path Tile::GetJobFeedbackPath() const {
  const Path folder = GetJobDir();
  // An empty folder has to stop here, since the stored path means something only inside it.
  if (!jobFeedbackPath || folder.empty()) return {};
  const Path stored = toPath(*jobFeedbackPath);
  return staysInsideFolder(stored) ? resolveStoredPath(folder, stored) : Path();
}

template <class Fields, class Self>
void Tile::ListFields(Fields& fields, Self& tile) {
  ListIdentity(fields, tile, Alias::Omitted);
  fields("LastModifiedTime", tile.lastModifiedTime);
  fields("TileBox", tile.tileBox);
  fields("OverlapBox", tile.overlapBox);
  fields("Completed", tile.completed);
  fields("LastUpdateTime", tile.lastUpdateTime);
  fields("RunHost", tile.runHost);
  fields("RefAffected", tile.refAffected);
  fields("JobId", tile.jobId_);
  fields("OriginalJobId", tile.originalJobId_);
  fields("JobFeedbackPath", tile.jobFeedbackPath);
  fields("JobPriority", tile.jobPriority);
  fields("GeomDirty", tile.geomDirty);
  fields("ImagePathUpdateTime", tile.imagePathUpdateTime);
}

bool readTree(const Tree& node, Tile& tile) {
  // Kept so that an empty text in the node does not wipe what the tile had. For a new tile both
  // are none, so an empty text ends as none.
  const auto jobId = tile.jobId_;
  const auto feedbackPath = tile.jobFeedbackPath;
  // Set before reading, so a node without a priority gives Medium and not the tile's earlier
  // value.
  tile.jobPriority = JobPriority::Medium;
  FieldReader fields(node);
  Tile::ListFields(fields, tile);

  // An empty text names no job and no file.
  if (tile.jobId_.value_or(L"").empty()) tile.jobId_ = jobId;
  if (tile.jobFeedbackPath.value_or(L"").empty()) tile.jobFeedbackPath = feedbackPath;
  // The number comes from the document and need not be one of the enumerators; one above High
  // becomes Medium.
  if (tile.jobPriority < JobPriority::Low || tile.jobPriority > JobPriority::High) {
    tile.jobPriority = JobPriority::Medium;
  }
  return true;
}

void writeTree(Tree& node, const Tile& tile) {
  FieldWriter fields(node);
  Tile::ListFields(fields, tile);
}

}  // namespace quiltmere::master
