#include "core/geodesy/Longitudes.h"

#include <cmath>

namespace quiltmere::core {

namespace {

constexpr double kTurn = 360;
constexpr double kHalfTurn = 180;

}  // namespace

double wrapLongitude(double degrees) {
  // The remainder is exact, and lies in [-180, 180].
  const double wrapped = std::remainder(degrees, kTurn);
  return wrapped == -kHalfTurn ? kHalfTurn : wrapped;
}

void extendGeographic(quiltmereSDK::BoundingBox3D& box, const Eigen::Vector3d& point) {
  extendGeographic(box, quiltmereSDK::BoundingBox3D(point, point));
}

void extendGeographic(quiltmereSDK::BoundingBox3D& box, const quiltmereSDK::BoundingBox3D& other) {
  if (!other.IsValid()) return;
  const double otherMiddle = other.GetCenter().x();
  const double reference = box.IsValid() ? box.GetCenter().x() : wrapLongitude(otherMiddle);
  const Eigen::Vector3d turns(longitudeNear(otherMiddle, reference) - otherMiddle, 0, 0);
  box.Extend(quiltmereSDK::BoundingBox3D(other.min + turns, other.max + turns));
  const Eigen::Vector3d back(wrapLongitude(box.min.x()) - box.min.x(), 0, 0);
  box = {box.min + back, box.max + back};
}

void extendBox(quiltmereSDK::BoundingBox3D& box, const quiltmereSDK::BoundingBox3D& other,
               bool geographic) {
  if (geographic) {
    extendGeographic(box, other);
  } else {
    box.Extend(other);
  }
}

Eigen::Vector3d geographicCentre(const quiltmereSDK::BoundingBox3D& box) {
  Eigen::Vector3d centre = box.GetCenter();
  centre.x() = wrapLongitude(centre.x());
  return centre;
}

}  // namespace quiltmere::core
