#pragma once

#include <vector>

#include <Eigen/Core>
#include <quiltmereSDK/BoundingBox.h>

// Longitudes in degrees, taken the short way round the earth. A survey that lies across the
// antimeridian holds longitudes near +180 and near -180; a plain difference of two of them is near
// 360 degrees, and a plain box of them spans the whole earth.

namespace quiltmere::core {

/// `degrees` wrapped into (-180, 180]. Exact.
double wrapLongitude(double degrees);

/// The way east from `from` to `to`, in (-180, 180].
inline double longitudeDifference(double to, double from) { return wrapLongitude(to - from); }

/// `longitude` moved by whole turns to lie within 180 degrees of `reference`.
inline double longitudeNear(double longitude, double reference) {
  return reference + longitudeDifference(longitude, reference);
}

/// Grows a box of geographic points, longitude first, the short way round: the point, or the other
/// box, is first moved by whole turns to the side of the box. The west edge stays in (-180, 180],
/// so the east edge passes 180 when the box spans the antimeridian.
void extendGeographic(quiltmereSDK::BoundingBox3D& box, const Eigen::Vector3d& point);
void extendGeographic(quiltmereSDK::BoundingBox3D& box, const quiltmereSDK::BoundingBox3D& other);
/// `extendGeographic` when `geographic`, or else a plain `Extend`.
void extendBox(quiltmereSDK::BoundingBox3D& box, const quiltmereSDK::BoundingBox3D& other,
               bool geographic);

/// Cuts a box of geographic points down to the earth: its latitudes to the poles, and its
/// longitudes to one turn, from -180 to 180 when it would go round more than once.
void keepOnTheEarth(quiltmereSDK::BoundingBox3D& box);

/// Moves the longitudes of finite points by whole turns, so that points that lie within half a turn
/// of each other come out next to each other, and their plain box is the short way round. The west
/// edge of that box lies in (-180, 180]. Points that spread over more than half a turn are wrapped
/// into (-180, 180] instead, as they spread over the whole earth.
void unwrapLongitudes(std::vector<Eigen::Vector3d>& points);

/// The centre of a box of geographic points, its longitude wrapped into (-180, 180].
Eigen::Vector3d geographicCentre(const quiltmereSDK::BoundingBox3D& box);

}  // namespace quiltmere::core
