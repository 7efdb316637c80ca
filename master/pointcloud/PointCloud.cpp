#include "master/pointcloud/PointCloud.h"

#include "core/pointcloud/PointCloudTree.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "master/pointcloud/PointClouds.h"

namespace quiltmere::master {

PointCloud::PointCloud(PointClouds* owner) : owner_(owner) {}

PointCloud* PointCloud::Clone(PointClouds* owner) const {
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
