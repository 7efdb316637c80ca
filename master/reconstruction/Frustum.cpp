#include "master/reconstruction/Frustum.h"

#include <algorithm>

#include <Eigen/Geometry>

#include "core/camera/CameraView.h"

namespace quiltmere::master {
namespace {

/// Three corners of the near plane, the four sides and the far plane. Even corners are near.
constexpr int kPlaneCorners[][3] = {{0, 4, 2}, {0, 2, 1}, {2, 4, 3},
                                    {4, 6, 5}, {0, 1, 6}, {1, 3, 5}};

std::array<Eigen::Vector3d, 8> cornersOf(const core::CameraView& view) {
  const double right = view.rect.width - 1.0;
  const double bottom = view.rect.height - 1.0;
  const Eigen::Vector2d pixels[] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
  std::array<Eigen::Vector3d, 8> corners;
  for (std::size_t index = 0; index < corners.size(); ++index) {
    corners[index] =
        view.projection.BackProject(pixels[index / 2], index % 2 ? view.farDepth : view.nearDepth);
  }
  return corners;
}

}  // namespace

Frustum::Frustum(const core::CameraView& view) {
  if (view.farDepth == 0) return;
  const auto corners = cornersOf(view);
  bounds_ = boundingBoxOfPoints(corners.begin(), corners.end());
  for (const auto& [p, q, r] : kPlaneCorners) {
    const Eigen::Vector3d normal = (corners[q] - corners[p]).cross(corners[r] - corners[p]);
    // Corners that coincide, as the near ones do at depth 0, span no plane.
    if (!normal.isZero(0)) planes_.push_back({normal, -normal.dot(corners[p])});
  }
}

bool Frustum::IsOutsideAPlane(const BoundingBox3D& box) const {
  return std::any_of(planes_.begin(), planes_.end(), [&](const Plane& plane) {
    const Eigen::Vector3d innermost = (plane.normal.array() < 0).select(box.max, box.min);
    return plane.normal.dot(innermost) + plane.offset >= 0;
  });
}

}  // namespace quiltmere::master
