#include <quiltmereSDK/Polyline3D.h>

namespace quiltmereSDK {

void Polyline3D::AppendPoint(const Eigen::Vector3d& point) { points.push_back(point); }

bool Polyline3D::IsValid() const {
  constexpr std::size_t kMinPoints = 3;
  return points.size() >= kMinPoints;
}

void Polyline3D::Offset(const Eigen::Vector3d& delta) {
  // A copy, since the argument may be one of the points that move.
  const Eigen::Vector3d shift = delta;  // NOLINT(performance-unnecessary-copy-initialization)
  for (Eigen::Vector3d& point : points) point += shift;
}

void Polyline3D::Reset() { points.clear(); }

BoundingBox3D Polyline3D::GetBoundingBox() const {
  BoundingBox3D box;
  for (const Eigen::Vector3d& point : points) box.Extend(point);
  return box;
}

}  // namespace quiltmereSDK
