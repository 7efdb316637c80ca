/*
 * Keeps boxes and lists of longitudes in one narrow range where they cross the antimeridian.
 * Values are moved by whole turns next to a reference, plain minima and maxima are taken there,
 * and the result is moved back until its west edge is in range.
 */
#include "core/geodesy/Longitudes.h"

#include <algorithm>
#include <cmath>

namespace quiltmere::core {

namespace {

constexpr double kTurn = 360;
constexpr double kHalfTurn = 180;
constexpr double kPole = 90;

}  // namespace

double wrapLongitude(double degrees) {
  // The remainder is exact, and lies in [-180, 180].
  const double wrapped = std::remainder(degrees, kTurn);
  // For 540 the remainder is -180, since 1.5 turns round to the even 2; it comes out as 180.
  return wrapped == -kHalfTurn ? kHalfTurn : wrapped;
}

void extendGeographic(quiltmereSDK::BoundingBox3D& box, const Eigen::Vector3d& point) {
  extendGeographic(box, quiltmereSDK::BoundingBox3D(point, point));
}

void extendGeographic(quiltmereSDK::BoundingBox3D& box, const quiltmereSDK::BoundingBox3D& other) {
  if (!other.IsValid()) return;
  const double otherMiddle = other.GetCenter().x();
  const double reference = box.IsValid() ? box.GetCenter().x() : wrapLongitude(otherMiddle);
  // A box from 170 to 178 has its middle at 174. Another from -179 to -175 is moved by 360 to 181
  // to 185, and the union is 170 to 185.
  const Eigen::Vector3d turns(longitudeNear(otherMiddle, reference) - otherMiddle, 0, 0);
  box.Extend(quiltmereSDK::BoundingBox3D(other.min + turns, other.max + turns));
  // Growing to the west can push the edge out of range: -185 to -170 becomes 175 to 190.
  const Eigen::Vector3d back(wrapLongitude(box.min.x()) - box.min.x(), 0, 0);
  box = {box.min + back, box.max + back};
  if (box.max.x() - box.min.x() >= kTurn) keepOnTheEarth(box);
}

void keepOnTheEarth(quiltmereSDK::BoundingBox3D& box) {
  if (!box.IsValid()) return;
  box.min.y() = std::max(box.min.y(), -kPole);
  box.max.y() = std::min(box.max.y(), kPole);
  if (box.max.x() - box.min.x() >= kTurn) {
    box.min.x() = -kHalfTurn;
    box.max.x() = kHalfTurn;
  }
}

void unwrapLongitudes(std::vector<Eigen::Vector3d>& points) {
  const auto first = std::find_if(points.begin(), points.end(),
                                  [](const Eigen::Vector3d& point) { return point.allFinite(); });
  if (first == points.end()) return;
  const double reference = wrapLongitude(first->x());
  double west = reference;
  double east = reference;
  for (Eigen::Vector3d& point : points) {
    if (!point.allFinite()) continue;
    point.x() = longitudeNear(point.x(), reference);
    west = std::min(west, point.x());
    east = std::max(east, point.x());
  }
  const bool spreadOver = east - west > kHalfTurn;
  // Longitudes -179 and 179 have become -179 and -181 by now. West is -181, so both move by 360,
  // to 181 and 179.
  const double turns = wrapLongitude(west) - west;
  for (Eigen::Vector3d& point : points) {
    if (point.allFinite()) point.x() = spreadOver ? wrapLongitude(point.x()) : point.x() + turns;
  }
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
  // A box from 175 to 190 has its middle at 182.5, which becomes -177.5.
  centre.x() = wrapLongitude(centre.x());
  return centre;
}

}  // namespace quiltmere::core
