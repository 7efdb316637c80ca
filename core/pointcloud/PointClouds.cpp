/*
 * Keeps a list of clouds and passes counting, loading and unloading on to them and their scans.
 */
#include "core/pointcloud/PointClouds.h"

namespace quiltmere::core {

void PointClouds::AddPointCloud(PointCloud* cloud) {
  if (cloud) clouds_.emplace_back(cloud);
}

bool PointClouds::RemovePointCloud(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= clouds_.size()) return false;
  // Later clouds move down by one: after index 1 of three is removed, the former index 2 is index
  // 1.
  clouds_.erase(clouds_.begin() + index);
  return true;
}

PointCloud* PointClouds::GetPointCloud(std::uint64_t index) const {
  return index < clouds_.size() ? clouds_[index].get() : nullptr;
}

std::uint64_t PointClouds::GetNumPoints() const {
  std::uint64_t count = 0;
  for (const auto& cloud : clouds_) count += cloud->GetNumPoints();
  return count;
}

bool PointClouds::LoadPoints(const Path& folder) {
  for (const auto& cloud : clouds_) {
    for (const auto& scan : cloud->GetScans()) {
      // A scan with points in memory succeeds without reading its file, so a call after a failure
      // does not read those again.
      if (!scan->LoadPoints(folder)) return false;
    }
  }
  return true;
}

void PointClouds::UnLoadPoints() {
  for (const auto& cloud : clouds_) {
    for (const auto& scan : cloud->GetScans()) scan->UnLoadPoints();
  }
}

}  // namespace quiltmere::core
