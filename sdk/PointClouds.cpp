#include "master/pointcloud/PointClouds.h"

#include <quiltmereSDK/PointClouds.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

using quiltmere::Path;

// A block without point clouds gives a handle that holds nothing.

bool PointClouds::Import(const std::vector<Path>& files,
                         const boost::optional<Eigen::Vector3d>& sourcePosition,
                         const std::string& srs) {
  return guarded([&] {
    if (!model()) return fail("the AT has no point clouds to import into");
    return model()->Import(files, sourcePosition, srs, master::LodOutput::None);
  });
}

void PointClouds::AddPointCloud(PointCloud* cloud) {
  if (model()) guarded([&] { model()->AddPointCloud(modelOf(cloud)); });
}

bool PointClouds::RemovePointCloud(int index) {
  return model() && model()->RemovePointCloud(index);
}

PointCloud* PointClouds::GetPointCloud(std::uint64_t index) {
  if (!model()) return nullptr;
  return guarded([&] { return wrapOrNull<PointCloud>(model()->GetPointCloud(index)); });
}

std::uint64_t PointClouds::GetSize() const { return model() ? model()->GetSize() : 0; }

std::uint64_t PointClouds::GetNumPoints() const { return model() ? model()->GetNumPoints() : 0; }

Path PointClouds::GetPointCloudsPath() {
  return guarded([&] { return model() ? model()->GetPointCloudsPath() : Path(); });
}

bool PointClouds::LoadPoints() {
  return !model() || guarded([&] { return model()->LoadPoints(model()->GetPointDataDir()); });
}

void PointClouds::UnLoadPoints() {
  if (model()) model()->UnLoadPoints();
}

void PointClouds::AddTrajectory(const Trajectory& trajectory) {
  if (model()) guarded([&] { model()->AddTrajectory(trajectory.times, trajectory.positions); });
}

std::vector<Trajectory> PointClouds::GetTrajectory() {
  if (!model()) return {};
  return guarded([&] { return model()->GetTrajectory(); });
}

}  // namespace quiltmereSDK
