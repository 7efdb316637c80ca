/*
 * Gives a project's point cloud its folders, its saved files and its identity in the project tree.
 * Paths are asked of the owner each time, so they follow a change of owner, and saving or building
 * stops early when there is none. BuildLod hands the loaded points to a PointCloudOctree, which
 * must be built before it is written.
 */
#include "master/pointcloud/PointCloud.h"

#include <limits>

#include "core/pointcloud/PointCloudTree.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "master/pointcloud/PointCloudOctree.h"
#include "master/pointcloud/PointClouds.h"

namespace quiltmere::master {

PointCloud::PointCloud(PointClouds* owner) : owner_(owner) {}

PointCloud* PointCloud::Clone(PointClouds* owner) const {
  // The copy takes over everything, including the old owner, which is then replaced.
  auto* clone = new PointCloud(*this);
  clone->SetOwner(owner);
  return clone;
}

void PointCloud::SetOwner(PointClouds* owner) { owner_ = owner; }

Path PointCloud::GetPointDataDir() const { return owner_ ? owner_->GetPointDataDir() : Path(); }

bool PointCloud::SavePoints() const {
  const Path folder = GetPointDataDir();
  if (folder.empty()) return fail("a point cloud cannot be saved without a project folder");
  if (!createDirectories(folder)) return false;
  for (const auto& scan : GetScans()) {
    if (!scan->SavePoints(folder)) return fail("save points failed:", scan->GetName());
  }
  return true;
}

Path PointCloud::GetLodPath() const {
  const Path root = owner_ ? owner_->GetPointCloudsPath() : Path();
  if (root.empty() || !isPathComponent(guid_)) return {};
  return root / "PointCloudLod" / toPath(guid_) / PointCloudOctree::kRootFileName;
}

bool PointCloud::BuildLod() const {
  // An empty path has an empty parent, so this one test covers a missing owner, a missing folder
  // and an unusable GUID.
  const Path folder = GetLodPath().parent_path();
  if (folder.empty()) return fail("no folder for the levels of detail of point cloud ", guid_);
  // The octree refers to points by 32-bit index, so a larger count would wrap around.
  if (GetNumLoadedPoints() > std::numeric_limits<std::uint32_t>::max()) {
    return fail("too many points for levels of detail:", GetNumLoadedPoints());
  }
  // The old tree goes first; otherwise files of nodes that the new tree lacks would remain beside
  // it.
  if (const auto error = removeAll(folder)) return fail(error.message(), ": ", quotedPath(folder));
  if (!createDirectories(folder)) return false;

  PointCloudOctree octree(*this);
  logDebug("build");
  octree.Build();
  logDebug("write lod");
  if (octree.WriteLod(folder)) return true;
  removeAll(folder);
  return false;
}

// One list of keys serves reading and writing, so the two cannot drift apart. Self is a const
// cloud when writing.
template <class Fields, class Self>
void PointCloud::ListIdentity(Fields fields, Self& cloud) {
  fields("ID", cloud.id_);
  fields("Name", cloud.name_);
  fields("Alias", cloud.alias_);
  fields("Description", cloud.description_);
  fields("GUID", cloud.guid_);
}

bool readMasterPointCloud(const Tree& node, PointCloud& cloud) {
  core::readPointCloud(node, cloud);
  PointCloud::ListIdentity(FieldReader(node), cloud);
  return true;
}

void writeMasterPointCloud(Tree& node, const PointCloud& cloud) {
  core::writePointCloud(node, cloud);
  PointCloud::ListIdentity(FieldWriter(node), cloud);
}

}  // namespace quiltmere::master
