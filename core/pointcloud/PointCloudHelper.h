#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

#include "General/Common/Referenced.h"

namespace quiltmere::core {

class PointClouds;
class SpatialReference;

/// Counts the points of a set of clouds in boxes that are given in another reference system. It
/// never changes, and any number of threads may ask at the same time.
class PointCloudHelper : public Referenced {
 public:
  /// Indexes a copy of the points that are loaded now. Null when `clouds` is. A cloud that cannot
  /// be reached from `target`, which may be null, is taken to be in the system of the boxes.
  static PointCloudHelper* Create(const PointClouds* clouds, const SpatialReference* target);
  ~PointCloudHelper() override;

  /// For each cloud, the box is replaced by the one around its corners in that cloud's system.
  /// Points on its faces count, but not those at its very corners. 0 for an invalid box.
  std::uint64_t CountPointsInBox(const quiltmereSDK::BoundingBox3D& boxInTarget) const;

 private:
  class IndexedCloud;

  PointCloudHelper();

  std::vector<std::unique_ptr<const IndexedCloud>> clouds_;
};

}  // namespace quiltmere::core
