/*
 * Converts between ECEF and latitude, longitude and height on the WGS84 ellipsoid, and builds the
 * ENU frames that stand on it. The conversions and frames work in radians, latitude first, while
 * the ENU definition and the UTM code take degrees. A frame gets its axes from enuRotation and its
 * origin from GeodeticToECEF.
 */
#include "core/geodesy/WGS84Ellipsoid.h"

#include <algorithm>

#include "foundation/text/Text.h"

namespace quiltmere::core {
namespace {

double square(double value) { return value * value; }
double cube(double value) { return value * value * value; }

}  // namespace

// Bowring's formula in one pass, arranged so that nothing is divided by zero at the poles.
Eigen::Vector3d WGS84Ellipsoid::ECEFToGeodetic(const Eigen::Vector3d& ecef) const {
  const double a = semiMajorAxis;
  const double b = semiMinorAxis;
  const double fromAxis = ecef.head<2>().norm();
  const double parametric = std::atan2(a * ecef.z(), b * fromAxis);
  // On the axis fromAxis is 0 while the cosine keeps a tiny rounding residue, so the difference
  // can fall just below 0; the absolute value stops the latitude from passing 90 degrees.
  const double latitude =
      std::atan2(ecef.z() + square(secondEccentricity) * b * cube(std::sin(parametric)),
                 std::abs(fromAxis - square(firstEccentricity) * a * cube(std::cos(parametric))));
  const double sine = std::sin(latitude);
  // With no division by the cosine this holds at the poles too: there it comes to |z| - b, and on
  // the equator to fromAxis - a.
  const double height = fromAxis * std::cos(latitude) + ecef.z() * sine -
                        a * std::sqrt(1 - square(firstEccentricity * sine));
  return {latitude, std::atan2(ecef.y(), ecef.x()), height};
}

Eigen::Vector3d WGS84Ellipsoid::GeodeticToECEF(const Eigen::Vector3d& geodetic) const {
  const double latitude = geodetic[0];
  const double longitude = geodetic[1];
  const double height = geodetic[2];
  const double normalRadius =
      semiMajorAxis / std::sqrt(1 - square(firstEccentricity * std::sin(latitude)));
  const double fromAxis = (normalRadius + height) * std::cos(latitude);
  // At the north pole normalRadius is a * a / b, so the axis ratio brings z to b + height.
  return {
      fromAxis * std::cos(longitude), fromAxis * std::sin(longitude),
      (square(semiMinorAxis) / square(semiMajorAxis) * normalRadius + height) * std::sin(latitude)};
}

Pose WGS84Ellipsoid::ECEFFromENUFrame(double latitude, double longitude) const {
  const auto axes = enuRotation(latitude, longitude);
  // The axes are listed row by row; Eigen's default column order would read the transpose, which
  // turns the opposite way.
  return {Eigen::Matrix<double, 3, 3, Eigen::RowMajor>(axes.data()),
          GeodeticToECEF({latitude, longitude, 0})};
}

Pose WGS84Ellipsoid::ENUToECEFFrame(double latitude, double longitude) const {
  return ECEFFromENUFrame(latitude, longitude).Inverse();
}

std::array<double, 9> enuRotation(double latitude, double longitude) {
  const double sinLat = std::sin(latitude);
  const double cosLat = std::cos(latitude);
  const double sinLon = std::sin(longitude);
  const double cosLon = std::cos(longitude);
  // The rows are east, north and up in ECEF. At latitude 0 and longitude 0 they are (0, 1, 0), (0,
  // 0, 1) and (1, 0, 0).
  return {-sinLon,          cosLon,           0,       //
          -sinLat * cosLon, -sinLat * sinLon, cosLat,  //
          cosLat * cosLon,  cosLat * sinLon,  sinLat};
}

std::string makeENUDefinition(double latitude, double longitude) {
  constexpr int kDigits = 10;
  return concat("ENU:", formatGeneral(latitude, kDigits), ',', formatGeneral(longitude, kDigits));
}

std::string getUtmEpsgCode(double latitude, double longitude) {
  constexpr int kFirstNorthernCode = 32601;
  constexpr int kFirstSouthernCode = 32701;
  constexpr int kZoneCount = 60;
  constexpr double kZoneDegrees = 6;
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return {};

  // Any longitude is first brought into -180 to 180. Longitude 2.25 gives 182.25 and zone index
  // 30, so EPSG:32631 in the north; 190 wraps to -170 and gives index 1.
  const double fromAntimeridian = std::remainder(longitude, 360.0) + 180;
  // Longitude 180 closes the last zone; the code after it is a polar system.
  const int zone = std::min(static_cast<int>(fromAntimeridian / kZoneDegrees), kZoneCount - 1);
  return concat("EPSG:", (latitude >= 0 ? kFirstNorthernCode : kFirstSouthernCode) + zone);
}

}  // namespace quiltmere::core
