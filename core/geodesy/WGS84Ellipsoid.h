#pragma once

#include <array>
#include <cmath>
#include <string>

#include <Eigen/Core>

#include "core/geodesy/Pose.h"

namespace quiltmere::core {

/// Geodesy on the WGS84 ellipsoid. ECEF is the earth-centred, earth-fixed frame and ENU a local
/// east-north-up frame, both in metres. Angles are radians, and latitude comes first.
struct WGS84Ellipsoid {
  /// Gives latitude, longitude and ellipsoidal height, to well under a millimetre for points
  /// between the sea floor and the stratosphere.
  Eigen::Vector3d ECEFToGeodetic(const Eigen::Vector3d& ecef) const;

  /// Takes latitude, longitude and ellipsoidal height.
  Eigen::Vector3d GeodeticToECEF(const Eigen::Vector3d& geodetic) const;

  /// The ENU frame of a place at height 0, as seen from ECEF: it maps ECEF points *to* ENU.
  Pose ECEFFromENUFrame(double latitude, double longitude) const;

  /// The inverse of `ECEFFromENUFrame`: it maps ENU points to ECEF.
  Pose ENUToECEFFrame(double latitude, double longitude) const;

  double semiMajorAxis = 6378137.0;
  double inverseFlattening = 298.257223563;
  double semiMinorAxis = 6356752.314245179;
  double firstEccentricity = std::sqrt(0.006694379990141316);
  double secondEccentricity = std::sqrt(0.006739496742276434);
};

/// The east, north and up unit vectors of a place (radians), one after the other, in ECEF.
std::array<double, 9> enuRotation(double latitude, double longitude);

/// The definition of the ENU reference at a place (degrees), as in "ENU:45.5,7.25".
std::string makeENUDefinition(double latitude, double longitude);

/// The WGS 84 / UTM zone of a place (degrees), as in "EPSG:32632"; empty when it is not finite.
std::string getUtmEpsgCode(double latitude, double longitude);

/// Whether a coordinate is infinite, which NaN is not. To reject a point that a transformation
/// failed on, use `allFinite()`, which covers both.
inline bool hasInfinite(const Eigen::Vector3d& point) { return point.array().isInf().any(); }

}  // namespace quiltmere::core
