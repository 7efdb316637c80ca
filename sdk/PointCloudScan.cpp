/*
 * Exposes one scan of a point cloud, with its name, attributes, source and points. LoadPoints and
 * SavePoints exchange the points with a folder, GetPoints copies them into the caller's structure,
 * and UnLoadPoints tells the model to let go of them. As the caller has a copy, it stays usable
 * after unloading.
 */
#include "core/pointcloud/PointCloudScan.h"

#include <quiltmereSDK/PointCloudScan.h>

#include "sdk/HandleAccess.h"

namespace quiltmereSDK {

const std::wstring& PointCloudScan::GetName() const { return model()->GetName(); }

void PointCloudScan::SetName(const std::wstring& name) {
  guarded([&] { model()->SetName(name); });
}

std::uint64_t PointCloudScan::GetNumPoints() const { return model()->GetNumPoints(); }

void PointCloudScan::SetNumPoints(std::uint64_t count) { model()->SetNumPoints(count); }

int PointCloudScan::GetAttributes() const { return model()->GetAttributes(); }

void PointCloudScan::AddAttribute(int bits) { model()->AddAttribute(bits); }

boost::optional<Eigen::Vector3d> PointCloudScan::GetSourcePosition() {
  return model()->GetSourcePosition();
}

// Takes a plain vector, not an optional, so unlike the trajectory the position cannot be set to
// empty through this call.
void PointCloudScan::SetSourcePosition(const Eigen::Vector3d& position) {
  model()->SetSourcePosition(position);
}

boost::optional<MultiPolyline3D> PointCloudScan::GetSourceTrajectory() {
  return guarded([&] {
    // Rebuilt polyline by polyline instead of being copied whole, so the result holds what
    // AppendPolyline accepts. A scan without a trajectory gives an empty optional and skips the
    // loop.
    return model()->GetSourceTrajectory().map([](const MultiPolyline3D& stored) {
      MultiPolyline3D valid;
      for (const Polyline3D& polyline : stored.GetPolylines()) valid.AppendPolyline(polyline);
      return valid;
    });
  });
}

void PointCloudScan::SetSourceTrajectory(const boost::optional<MultiPolyline3D>& trajectory) {
  guarded([&] { model()->SetSourceTrajectory(trajectory); });
}

BoundingBox3D PointCloudScan::GetBoundingBox() { return model()->GetBoundingBox(); }

void PointCloudScan::GetPoints(PointCloudPoints& points) {
  // Emptied first, so that running out of memory cannot leave the points of another scan.
  points = {};
  guarded([&] {
    const core::ScanPoints& loaded = model()->GetPoints();
    // Positions and normals are copied through iterators, which lets the containers on the two
    // sides differ in type; colours and intensities are copied as they are. The new value is built
    // in full before it is assigned, so an exception midway leaves `points` empty, not half
    // filled.
    points = {{loaded.positions.begin(), loaded.positions.end()},
              {loaded.normals.begin(), loaded.normals.end()},
              loaded.colors,
              loaded.intensities};
  });
}

bool PointCloudScan::LoadPoints(const boost::filesystem::path& folder) {
  return guarded([&] { return model()->LoadPoints(folder); });
}

bool PointCloudScan::SavePoints(const boost::filesystem::path& folder) {
  return guarded([&] { return model()->SavePoints(folder); });
}

void PointCloudScan::UnLoadPoints() { model()->UnLoadPoints(); }

}  // namespace quiltmereSDK
