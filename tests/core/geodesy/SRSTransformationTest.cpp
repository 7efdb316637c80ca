/*
 * Checks conversions between coordinate systems: single points, lists, local scales and
 * directions, boxes, and longitudes near the antimeridian and the poles. Most tests get a
 * transformation from between() and compare its results with known coordinates. Geographic points
 * are given as longitude, latitude, height, whatever order the authority prescribes. Points that
 * cannot be converted come back non-finite or as an empty result, and boxes may run past a
 * longitude of 180 degrees.
 */
#include <atomic>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "core/geodesy/Angles.h"
#include "core/geodesy/Longitudes.h"
#include "core/geodesy/SRSTransformation.h"
#include "core/geodesy/WGS84Ellipsoid.h"
#include "tests/core/geodesy/Near.h"

namespace quiltmere::core {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;
using quiltmereSDK::BoundingBox3D;
using test::isNear;

// The US survey foot in metres. It differs from the foot of 0.3048 m by two parts in a million.
constexpr double kSurveyFoot = 1200.0 / 3937;
/// Longitude 7, latitude 45, height 100.
const Vector3d kPlaceInEcef(4483987.625103, 550564.451642, 4487419.119544);

RefPtr<SpatialReference> reference(const std::string& definition) {
  return SpatialReference::Create(L"", definition);
}

RefPtr<SRSTransformation> between(const std::string& source, const std::string& target) {
  // The references made here are temporaries, so the transformation has to hold on to whatever it
  // needs of them.
  return SRSTransformation::Create(reference(source).get(), reference(target).get());
}

TEST(SRSTransformation, ConvertsKnownPointsBothWays) {
  // An ENU system is given by latitude and longitude. From ENU:0,0 to ENU:0,90 the point 5 m north
  // lies at (6378137, 0, 5) in earth-centred coordinates. Seen from longitude 90, east is -x and
  // up is y, which gives (-6378137, 5, -6378137). EPSG:5773 heights gain 52.96 m at the place
  // tested, while those of EPSG:5737 pass unchanged. In EPSG:2263 the easting of 984250 feet is
  // 300000 m, and the height is in feet as well.
  const struct {
    std::string source, target;
    Vector3d from, to;
    double tolerance;
  } cases[] = {
      {"EPSG:4326", "EPSG:4978", {7, 45, 100}, kPlaceInEcef, 1e-5},
      {"WGS84", "ENU:45,7", {7, 45, 100}, {0, 0, 100}, 1e-5},
      {"EPSG:4978", "ENU:45,7", kPlaceInEcef, {0, 0, 100}, 1e-5},
      {"ENU:0,0", "ENU:0,90", {0, 5, 0}, {-6378137, 5, -6378137}, 1e-5},
      // Northing comes first by the authority; the northing here is the meridian arc to 45 degrees.
      {"EPSG:4326", "EPSG:4547", {114, 45, 30}, {500000, 4984944.378, 30}, 1e-3},
      {"EPSG:4326+5773", "WGS84", {7, 45, 100}, {7, 45, 152.96}, 0.01},
      {"EPSG:4490+5737", "WGS84", {114, 30, 100}, {114, 30, 100}, 1e-6},
      // The origin of the projection, with its false easting of 300 km.
      {"EPSG:2263", "EPSG:4269", {984250, 0, 1000}, {-74, 40 + 1.0 / 6, 1000 * kSurveyFoot}, 1e-4},
      {"+proj=utm +zone=32 +datum=WGS84 +vunits=us-ft",
       "WGS84",
       {500000, 0, 1000},
       {9, 0, 1000 * kSurveyFoot},
       1e-4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " to " + c.target);
    const auto forward = between(c.source, c.target);
    ASSERT_TRUE(forward);
    const RefPtr<SRSTransformation> copy = forward->Clone();
    const RefPtr<SRSTransformation> backward = forward->Reverse();
    // The copy stands in for the original, so that Clone is tested along with the conversion.
    EXPECT_TRUE(isNear(copy->Transform(c.from), c.to, c.tolerance));
    EXPECT_TRUE(isNear(backward->Transform(c.to), c.from, c.tolerance));
  }
}

TEST(SRSTransformation, KeepsPointsBetweenEqualOrUnknownSystems) {
  const auto same = between("EPSG:4326", "EPSG:4326");
  const auto unknown = between("Local", "EPSG:4326");
  // An unknown system is not reported as an identity, although points pass through it unchanged.
  // Callers have to ask HasUnKnown to tell the two apart.
  EXPECT_TRUE(same->IsIdentity() && !same->HasUnKnown());
  EXPECT_TRUE(!unknown->IsIdentity() && unknown->HasUnKnown());
  // No valid longitude and latitude, so a real conversion could not hand it back unchanged.
  const Vector3d point(500, 600, 700);
  for (const auto& transformation : {same, unknown}) {
    EXPECT_EQ(transformation->Transform(point), point);
    EXPECT_EQ(transformation->GetYScale(point).value(), 1.0);
    EXPECT_EQ(transformation->GetRotation(point).value(), Matrix3d::Identity());
  }
  // An empty definition or a local system in WKT gives no transformation at all, unlike the name
  // "Local" above.
  EXPECT_FALSE(between("EPSG:4326", ""));
  EXPECT_FALSE(between("EPSG:4326", R"(LOCAL_CS["site",UNIT["metre",1]])"));
}

TEST(SRSTransformation, MarksPointsItCannotConvert) {
  const auto toEcef = between("WGS84", "EPSG:4978");
  const Vector3d beyondThePole(7, 95, 0);
  for (const Vector3d& bad : {beyondThePole, Vector3d(NAN, 0, 0)}) {
    EXPECT_FALSE(toEcef->Transform(bad).allFinite());
    EXPECT_FALSE(toEcef->GetXScale(bad));
    EXPECT_FALSE(toEcef->GetRotation(bad));
    EXPECT_FALSE(reference("WGS84")->ToECEF(bad));
  }

  // The bad point sits in the middle of a long list, to show that it spoils neither the points
  // before it nor those after it.
  std::vector<Vector3d> points(2000, {7, 45, 100});
  points[700] = beyondThePole;
  ASSERT_TRUE(toEcef->TransformPoints(points));
  // A latitude beyond the pole marks that one point as infinite, and the call still succeeds.
  EXPECT_TRUE(hasInfinite(points[700]));
  points.erase(points.begin() + 700);
  for (const Vector3d& point : points) ASSERT_TRUE(isNear(point, kPlaceInEcef, 1e-5));

  points = {{7, 45, 100}, {0, NAN, 0}};
  // A NaN in the input makes the call fail, and the list stays as it was, including the point that
  // could have been converted.
  EXPECT_FALSE(toEcef->TransformPoints(points));
  EXPECT_EQ(points[0], Vector3d(7, 45, 100));
}

TEST(SRSTransformation, ReportsLocalScalesAndDirections) {
  const auto toEcef = between("EPSG:4326", "EPSG:4978");
  const Vector3d onEquator(90, 0, 0);
  // The source is in degrees, so the scales are metres per degree: 6378137 * pi / 180 along the
  // equator, and less along the meridian, which is more strongly curved there.
  EXPECT_NEAR(toEcef->GetXScale(onEquator).value(), 111319.491, 0.01);
  EXPECT_NEAR(toEcef->GetYScale(onEquator).value(), 110574.276, 0.01);
  EXPECT_NEAR(toEcef->GetZScale(onEquator).value(), 1, 1e-8);
  Matrix3d ecefFromEnu;
  // The columns are east, north and up. At longitude 90 on the equator they point along -x, z and
  // y.
  ecefFromEnu << -1, 0, 0, 0, 0, 1, 0, 1, 0;
  EXPECT_TRUE(isNear(toEcef->GetRotation(onEquator).value(), ecefFromEnu, 1e-8));

  // The normal of the ellipsoid at latitude 45 and longitude 7: cos(45) equals sin(45), so that
  // factor drops out when the vector is normalised. The direction from the earth's centre would
  // differ slightly.
  const Vector3d normal = Vector3d(std::cos(toRadians(7)), std::sin(toRadians(7)), 1).normalized();
  EXPECT_TRUE(
      isNear(upDirectionInECEF(reference("EPSG:32632").get(), kPlaceInEcef).value(), normal, 1e-5));
}

TEST(SRSTransformation, ServesManyThreadsAtOnce) {
  const auto shared = between("EPSG:32632+5773", "EPSG:4978");
  const auto pointOf = [](int i) { return Vector3d(400000 + 997 * i, 5000000 - 991 * i, i); };
  constexpr int kPointCount = 200;
  std::vector<Vector3d> expected;
  expected.reserve(kPointCount);
  // The expected values are computed on this thread before the others start, so they are free of
  // any interference.
  for (int i = 0; i < kPointCount; ++i) expected.push_back(shared->Transform(pointOf(i)));

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads(80);
  for (std::thread& thread : threads) {
    thread = std::thread([&] {
      // The comparison is exact: the same input has to give the same bits on each thread. Adding
      // the bool counts the mismatches.
      for (int i = 0; i < kPointCount; ++i) wrong += shared->Transform(pointOf(i)) != expected[i];
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST(TransformBox, SpansTheCornersThatConvert) {
  // At latitude 0 and longitude 0, up is x, east is y and north is z. The lowest corner (1, 2, 3)
  // becomes (6378137 + 3, 1, 2).
  const BoundingBox3D turned =
      transformBox({{1, 2, 3}, {4, 5, 6}}, between("ENU:0,0", "EPSG:4978").get());
  EXPECT_TRUE(isNear(turned.min, Vector3d(6378140, 1, 2), 1e-8));
  EXPECT_TRUE(isNear(turned.max, Vector3d(6378143, 4, 5), 1e-8));

  const auto toEcef = between("WGS84", "EPSG:4978");
  // The corners at latitude 95 do not convert and are left out, so the box shrinks to the single
  // place at latitude 45.
  const BoundingBox3D half = transformBox({{7, 45, 100}, {7, 95, 100}}, toEcef.get());
  EXPECT_TRUE(isNear(half.min, kPlaceInEcef, 1e-5));
  EXPECT_TRUE(isNear(half.max, kPlaceInEcef, 1e-5));
  // An empty box stays empty, and no transformation is needed for it.
  EXPECT_FALSE(transformBox({}, nullptr).IsValid());
}

TEST(Longitudes, TakeTheShortWayRound) {
  // Differences lie above -180 and up to 180 degrees, so exactly half a turn comes out as 180 from
  // either side: -180 - 0 and 540 - 0 both give 180.
  const struct {
    double to, from, difference;
  } differences[] = {{-179.9999, 179.9998, 0.0003},
                     {179.9998, -179.9999, -0.0003},
                     {180, -180, 0},
                     {-180, 0, 180},
                     {540, 0, 180},
                     {7.5, 7, 0.5}};
  for (const auto& d : differences) {
    EXPECT_NEAR(longitudeDifference(d.to, d.from), d.difference, 1e-12) << d.to << " - " << d.from;
  }
  EXPECT_EQ(wrapLongitude(-180), 180);
  EXPECT_EQ(wrapLongitude(-540), 180);
  EXPECT_EQ(wrapLongitude(-179.5), -179.5);
}

TEST(TransformBox, SpansASurveyOnTheAntimeridianAndNotTheEarth) {
  // A square of 200 m around a point 21 m west of the antimeridian, in its UTM zone.
  const auto toDegrees = between("EPSG:32760", "WGS84");
  const auto toUtm = between("WGS84", "EPSG:32760");
  const Vector3d centre = toUtm->Transform({179.9998, -16.8, 0});
  const BoundingBox3D inUtm{centre - Vector3d(100, 100, 0), centre + Vector3d(100, 100, 10)};
  const BoundingBox3D box = transformBox(inUtm, toDegrees.get());
  // 200 m are 0.00188 degrees of longitude at 16.8 degrees south; at the edge of its zone the grid
  // is turned and stretched a little.
  EXPECT_NEAR(box.max.x() - box.min.x(), 200 / (111319.49 * std::cos(toRadians(16.8))), 1e-4);
  EXPECT_GT(box.min.x(), 179.99);
  // The box runs on past 180 instead of jumping to -180, so its width remains the true one and min
  // stays below max.
  EXPECT_GT(box.max.x(), 180);
  // The centre is near 179.9998, not on the far side of the earth, as the mean of wrapped
  // longitudes would be.
  EXPECT_NEAR(geographicCentre(box).x(), 179.9998, 1e-5);

  // Two tiles on either side meet across it.
  BoundingBox3D both = transformBox({centre, centre + Vector3d(100, 10, 0)}, toDegrees.get());
  extendGeographic(both, transformBox({centre - Vector3d(100, 0, 0), centre}, toDegrees.get()));
  EXPECT_LT(both.max.x() - both.min.x(), 0.003);
  // Starting from the east, the first box lies near -180. To join the second it is moved by a full
  // turn: -179.9995 + 360 = 180.0005.
  BoundingBox3D fromTheEast;
  extendBox(fromTheEast, {{-179.9999, -17, 0}, {-179.9995, -16.9, 0}}, true);
  extendBox(fromTheEast, {{179.9990, -17, 0}, {179.9995, -16.9, 0}}, true);
  EXPECT_NEAR(fromTheEast.min.x(), 179.9990, 1e-9);
  EXPECT_NEAR(fromTheEast.max.x(), 180.0005, 1e-9);
}

TEST(TransformBox, ReachesThePoleThatItHolds) {
  // Along the central meridian UTM scales the meridian arc, 10,001,965.729 m from the equator to a
  // pole, by 0.9996; the south polar stereographic system has the pole at its origin.
  const double southPoleNorthing = 1e7 - 0.9996 * 10001965.729;
  const double polarRadius = 6356752.314;
  const struct {
    const char* system;
    BoundingBox3D box;
    double pole;
  } cases[] = {
      {"EPSG:32731",
       {{499990, southPoleNorthing - 15, 0}, {500030, southPoleNorthing + 7, 10}},
       -90},
      {"EPSG:3031", {{-20, -10, 0}, {25, 30, 10}}, -90},
      {"EPSG:4978", {{-30, -20, polarRadius - 5}, {30, 10, polarRadius + 20}}, 90},
  };
  // At a pole every longitude meets, so a box that holds it has to span the full turn and reach
  // exactly 90 degrees.
  const auto aroundThePole = [](const BoundingBox3D& box, double pole) {
    return box.IsValid() && box.min.x() == -180 && box.max.x() == 180 &&
           (pole < 0 ? box.min.y() == pole : box.max.y() == pole);
  };
  for (const auto& c : cases) {
    const BoundingBox3D box = transformBox(c.box, between(c.system, "WGS84").get());
    EXPECT_TRUE(aroundThePole(box, c.pole))
        << c.system << ": " << box.min.transpose() << " to " << box.max.transpose();
    // The other edge stays within 0.001 degrees of the pole, about 111 m, so the box has not grown
    // far beyond the place.
    EXPECT_GT(std::abs(c.pole < 0 ? box.max.y() : box.min.y()), 89.999) << c.system;
  }
  // 100 m beside the pole the box does not reach it.
  const BoundingBox3D beside{{500100, southPoleNorthing - 30, 0},
                             {500160, southPoleNorthing + 30, 0}};
  const BoundingBox3D box = transformBox(beside, between("EPSG:32731", "WGS84").get());
  // The nearest edge is 100 m from the pole, some 0.0009 degrees. A bound of 0.0005 degrees tells
  // the box apart from one that reaches it.
  EXPECT_GT(box.min.y(), -89.9995);
  EXPECT_LT(box.max.x() - box.min.x(), 180);

  // Nor does a box grow past one turn of longitude.
  BoundingBox3D grown{{-170, -89.9, 0}, {175, -89.8, 0}};
  // Joined, the two would run from -170 to 200, which is 370 degrees. The result is cut to the one
  // full turn from -180 to 180.
  extendGeographic(grown, BoundingBox3D{{170, -89.9, 0}, {200, -89.9, 0}});
  EXPECT_EQ(grown.min.x(), -180);
  EXPECT_EQ(grown.max.x(), 180);
}

}  // namespace
}  // namespace quiltmere::core
