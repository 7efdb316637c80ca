/*
 * Checks the conversions between geodetic and earth-centred coordinates, the local east-north-up
 * frames, and the text and zone codes derived from a position. Angles are in radians for the
 * ellipsoid and in degrees for the ENU text and the UTM code.
 */
#include <gtest/gtest.h>

#include "core/geodesy/Angles.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "tests/core/geodesy/Near.h"

namespace quiltmere::core {
namespace {

using Eigen::Vector3d;
using test::isNear;

TEST(WGS84Ellipsoid, ConvertsKnownPlacesBothWays) {
  const struct {
    // Geodetic vectors hold latitude, longitude and height. In the second row, 50 m below the
    // equator at 90 degrees west gives y = -(6378137 - 50) = -6378087.
    Vector3d geodetic, ecef;
  } cases[] = {
      {{toRadians(45), toRadians(7), 100}, {4483987.625103, 550564.451642, 4487419.119544}},
      {{0, toRadians(-90), -50}, {0, -6378087, 0}},
      {{toRadians(-90), 0, 2800}, {0, 0, -6359552.314245}}};
  const WGS84Ellipsoid ellipsoid;
  for (const auto& c : cases) {
    EXPECT_TRUE(isNear(ellipsoid.GeodeticToECEF(c.geodetic), c.ecef, 1e-5));
    const Vector3d geodetic = ellipsoid.ECEFToGeodetic(c.ecef);
    // An angle of 1e-12 radians is about 6 micrometres on the ground, in line with the 1e-5 m
    // allowed for the height.
    EXPECT_TRUE(isNear(geodetic.head<2>(), c.geodetic.head<2>(), 1e-12));
    EXPECT_NEAR(geodetic[2], c.geodetic[2], 1e-5);
  }
}

TEST(WGS84Ellipsoid, LocalFramePointsEastNorthAndUp) {
  const WGS84Ellipsoid ellipsoid;
  const double latitude = toRadians(-33);
  const double longitude = toRadians(151);
  // As used here, the pose takes earth-centred coordinates into the local frame; ENUToECEFFrame
  // below goes the other way.
  const Pose enuFromEcef = ellipsoid.ECEFFromENUFrame(latitude, longitude);
  const auto inEnu = [&](double north, double east, double up) -> Vector3d {
    return enuFromEcef.Apply(ellipsoid.GeodeticToECEF({latitude + north, longitude + east, up}));
  };
  EXPECT_TRUE(isNear(inEnu(0, 1e-6, 0).normalized(), Vector3d::UnitX(), 1e-6));
  EXPECT_TRUE(isNear(inEnu(1e-6, 0, 0).normalized(), Vector3d::UnitY(), 1e-6));
  EXPECT_TRUE(isNear(inEnu(0, 0, 10), Vector3d(0, 0, 10), 1e-8));
  EXPECT_TRUE(isNear(ellipsoid.ENUToECEFFrame(latitude, longitude).Apply({0, 0, 10}),
                     ellipsoid.GeodeticToECEF({latitude, longitude, 10}), 1e-8));
}

TEST(EnuDefinition, HasLatitudeFirstAndTenDigits) {
  // Ten significant digits, not ten decimals, so 45.123456789012 keeps eight places.
  EXPECT_EQ(makeENUDefinition(45.123456789012, -7), "ENU:45.12345679,-7");
}

// Longitude 7 gives floor((7 + 180) / 6) + 1 = 32. A boundary such as 6 belongs to the zone east
// of it, 180 stays in zone 60, and 190 wraps to -170 and zone 2. The equator counts as north.
TEST(UtmZone, CoversBothHemispheresAndTheAntimeridian) {
  const struct {
    double latitude, longitude;
    std::string code;
  } cases[] = {{45, 7, "EPSG:32632"},
               {-33, 151, "EPSG:32756"},
               {0, -180, "EPSG:32601"},
               {10, 180, "EPSG:32660"},
               {10, 6, "EPSG:32632"},
               {10, 190, "EPSG:32602"},
               {10, NAN, ""}};
  for (const auto& c : cases) EXPECT_EQ(getUtmEpsgCode(c.latitude, c.longitude), c.code);
}

}  // namespace
}  // namespace quiltmere::core
