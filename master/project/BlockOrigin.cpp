/*
 * Turns a block's origin into text and back, and works one out from points by averaging them in
 * ECEF, converting the mean to geodetic coordinates and rounding latitude and longitude.
 */
#include "master/project/BlockOrigin.h"

#include <cmath>
#include <cstdio>

#include "core/geodesy/Angles.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "foundation/platform/Host.h"
#include "foundation/text/Text.h"

namespace quiltmere::master {
namespace {

constexpr int kOriginDigits = 10;
constexpr double kStepsPerDegree = 1e5;

// Rounds to 0.00001 degree, about 1.1 m of latitude: 22.543047 becomes 22.54305.
double toRoundedDegrees(double radians) {
  return std::round(core::toDegrees(radians) * kStepsPerDegree) / kStepsPerDegree;
}

}  // namespace

std::string formatOrigin(const Eigen::Vector2d& origin) {
  return formatGeneral(origin[0], kOriginDigits) + ',' + formatGeneral(origin[1], kOriginDigits);
}

boost::optional<Eigen::Vector2d> parseOrigin(const std::string& text) {
  // sscanf takes its decimal separator from the locale, so one with a decimal comma would misread
  // "22.5,114.0".
  const ClassicLocaleScope classicLocale;
  Eigen::Vector2d origin;
  const bool read = std::sscanf(text.c_str(), "%lf,%lf", &origin[0], &origin[1]) == 2;
  // %lf also accepts "nan" and "inf", so two numbers read are not enough.
  if (!read || !origin.allFinite()) return boost::none;
  return origin;
}

boost::optional<Eigen::Vector2d> originBelow(const std::vector<Eigen::Vector3d>& pointsInEcef) {
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  double count = 0;
  for (const Eigen::Vector3d& point : pointsInEcef) {
    if (!point.allFinite()) continue;
    sum += point;
    ++count;
  }
  if (count == 0) return boost::none;
  const Eigen::Vector3d geodetic = core::WGS84Ellipsoid().ECEFToGeodetic(sum / count);
  return Eigen::Vector2d(toRoundedDegrees(geodetic[0]), toRoundedDegrees(geodetic[1]));
}

}  // namespace quiltmere::master
