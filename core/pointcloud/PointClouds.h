#pragma once

#include <cstdint>
#include <vector>

#include "core/pointcloud/PointCloud.h"

namespace quiltmere::core {

/// Point clouds in the order they were added.
class PointClouds : public Referenced {
 public:
  /// Null is ignored.
  void AddPointCloud(PointCloud* cloud);
  /// False when there is no such cloud. Scan files stay, since copies of the cloud may use them.
  bool RemovePointCloud(int index);

  /// Null past the end.
  PointCloud* GetPointCloud(std::uint64_t index) const;
  std::uint64_t GetSize() const { return clouds_.size(); }
  /// Never holds null.
  const std::vector<RefPtr<PointCloud>>& GetPointClouds() const { return clouds_; }

  /// Over all clouds, loaded or not.
  std::uint64_t GetNumPoints() const;

  /// Loads every scan from its file in `folder`. Stops at the first that fails; those before it
  /// stay loaded.
  bool LoadPoints(const Path& folder);
  void UnLoadPoints();

 private:
  std::vector<RefPtr<PointCloud>> clouds_;
};

}  // namespace quiltmere::core
