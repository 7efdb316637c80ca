/*
 * Counts the points of several clouds that lie in a box, using one spatial index per cloud.
 * `Create` builds an `IndexedCloud` for each, with its own transformation, copy of the points and
 * index, and `CountPointsInBox` adds up their answers. Each brings the box into its cloud's
 * system, searches the sphere around it and lets `BoxCounter` test the points found.
 */
#include "core/pointcloud/PointCloudHelper.h"

#include "core/geodesy/SRSTransformation.h"
#include "core/pointcloud/PointClouds.h"
#include "core/pointcloud/PointIndex.h"

namespace quiltmere::core {
namespace {

using quiltmereSDK::BoundingBox3D;

/// A nanoflann result set that searches the sphere around a box, and counts what the box holds.
struct BoxCounter {
  // nanoflann compares squared distances here. The limit stays fixed, as this is a radius search
  // and not one for nearest neighbours.
  double worstDist() const { return squaredRadius; }
  bool full() const { return true; }
  bool addPoint(double /*squaredDistance*/, std::size_t index) {
    const auto point = points[index].array();
    // The sphere bulges beyond the faces of the box, so each point found is tested again; the
    // result adds 0 or 1.
    count += (point >= box.min.array()).all() && (point <= box.max.array()).all();
    // Returning false would end the search early.
    return true;
  }

  const std::vector<Eigen::Vector3d>& points;
  const BoundingBox3D& box;
  // The square of half the diagonal: a box of 2 by 4 by 4 gives 36 / 4 = 9, a radius of 3. It
  // reads `box`, which must therefore be declared above it.
  double squaredRadius = (box.max - box.min).squaredNorm() / 4;
  std::uint64_t count = 0;
};

RefPtr<SRSTransformation> transformationInto(const PointCloud& cloud,
                                             const SpatialReference* target) {
  if (!target) return nullptr;
  const RefPtr<SpatialReference> system = SpatialReference::Create(L"pointcloudSR", cloud.GetSRS());
  // The target comes first as the source, since boxes travel into the cloud's system and the
  // points stay as they are.
  return SRSTransformation::Create(target, system.get());
}

}  // namespace

class PointCloudHelper::IndexedCloud {
 public:
  IndexedCloud(const PointCloud& cloud, const SpatialReference* target)
      : cloudFromTarget_(transformationInto(cloud, target)),
        points_(cloud.CollectPositions()),
        index_(points_) {}

  std::uint64_t Count(const BoundingBox3D& boxInTarget) const {
    const BoundingBox3D boxInCloud = transformBox(boxInTarget, cloudFromTarget_.get());
    if (!boxInCloud.IsValid()) return 0;
    // A counter per call keeps the shared index unchanged, so concurrent calls do not disturb each
    // other.
    BoxCounter counter{points_, boxInCloud};
    index_.Search(boxInCloud.GetCenter(), counter);
    return counter.count;
  }

 private:
  RefPtr<SRSTransformation> cloudFromTarget_;
  // Must stay above `index_`, which is built from it; members are initialised in order of
  // declaration.
  std::vector<Eigen::Vector3d> points_;
  PointIndex index_;
};

PointCloudHelper::PointCloudHelper() = default;
PointCloudHelper::~PointCloudHelper() = default;

PointCloudHelper* PointCloudHelper::Create(const PointClouds* clouds,
                                           const SpatialReference* target) {
  if (!clouds) return nullptr;
  RefPtr<PointCloudHelper> helper = new PointCloudHelper;
  // Without points the helper keeps no clouds, so each count is 0.
  if (clouds->GetNumPoints() == 0) return helper.release();
  for (const auto& cloud : clouds->GetPointClouds()) {
    helper->clouds_.push_back(std::make_unique<IndexedCloud>(*cloud, target));
  }
  return helper.release();
}

std::uint64_t PointCloudHelper::CountPointsInBox(const BoundingBox3D& boxInTarget) const {
  std::uint64_t count = 0;
  for (const auto& cloud : clouds_) count += cloud->Count(boxInTarget);
  return count;
}

}  // namespace quiltmere::core
