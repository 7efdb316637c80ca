/*
 * Writes small E57 files from columns of numbers and pose XML, imports them through the fixture
 * and compares the clouds with values worked out by hand. `alongX` makes the scans, `pose` moves
 * and turns them, and `makeE57` packs both into bytes. A flight added to the fixture stays for the
 * rest of a test, so the order of flights and imports matters. The last test reads sample files
 * instead.
 */
#include "tests/master/pointcloud/ImportFixture.h"
#include "tests/support/Samples.h"

namespace quiltmere::master {
namespace {

using core::PointColor;
using Eigen::Vector3d;
using test::e57Structure;
using test::E57TestScan;
using test::isNear;
using test::makeE57;
using testing::ElementsAre;
using E57ImportTest = ImportFixture;

constexpr char kFlag[] = "type='Integer' minimum='0' maximum='1'";

E57TestScan alongX(const std::vector<double>& x, const std::vector<test::E57Column>& more = {},
                   const std::string& xml = "") {
  const std::vector<double> zeros(x.size());
  E57TestScan scan{{{"cartesianX", x}, {"cartesianY", zeros}, {"cartesianZ", zeros}}, xml};
  scan.columns.insert(scan.columns.end(), more.begin(), more.end());
  return scan;
}

// The rotation is a unit quaternion, which takes half the angle in radians: a quarter turn gives w
// = z = cos(pi/4), about 0.707.
std::string pose(const Vector3d& at, double turnAboutZ = 0) {
  return "<pose type='Structure'>" +
         e57Structure("rotation", {{"w", std::cos(turnAboutZ / 2)},
                                   {"x", 0},
                                   {"y", 0},
                                   {"z", std::sin(turnAboutZ / 2)}}) +
         e57Structure("translation", {{"x", at.x()}, {"y", at.y()}, {"z", at.z()}}) + "</pose>";
}

TEST_F(E57ImportTest, PlacesTheValidPointsOfEachScanByItsPose) {
  // Of the x values 1, 0, 5 and 2, the 5 is flagged invalid and the 0 lies on the scanner itself;
  // neither is kept. The quarter turn takes the other two onto the y axis.
  const E57TestScan cartesian =
      alongX({1, 0, 5, 2}, {{"cartesianInvalidState", {0, 0, 1, 0}, kFlag, 1}},
             pose(kUtmOrigin, M_PI / 2) + "<name type='String'><![CDATA[站 1]]></name>");
  // Range 0 is dropped likewise. Range 2 at azimuth pi and elevation pi/6 gives x = -2 cos(pi/6) =
  // -sqrt(3) and z = 2 sin(pi/6) = 1, before the pose adds 10 to x.
  const E57TestScan spherical{{{"sphericalRange", {0, 2}},
                               {"sphericalAzimuth", {0, M_PI}},
                               {"sphericalElevation", {0, M_PI / 6}}},
                              pose(kUtmOrigin + Vector3d(10, 0, 0))};
  const PointCloud& cloud = Import("site.E57", makeE57({cartesian, spherical}), kUtm);

  EXPECT_EQ(cloud.GetSRS(), kEnuAtOrigin);
  EXPECT_EQ(scanOf(cloud, 0).GetName(), L"站 1");
  EXPECT_EQ(scanOf(cloud, 1).GetName(), L"scan:1");
  EXPECT_TRUE(isNear(*scanOf(cloud, 1).GetSourcePosition(), Vector3d(10 / kUtmScale, 0, 0), 1e-4));
  const Vector3d expected[] = {
      {0, 1 / kUtmScale, 0}, {0, 2 / kUtmScale, 0}, {(10 - std::sqrt(3)) / kUtmScale, 0, 1}};
  ASSERT_EQ(cloud.GetNumPoints(), 3U);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(isNear(cloud.CollectPositions()[i], expected[i], 1e-4));
  EXPECT_TRUE(isNear(cloud.GetBoundingBox().max, expected[1] + expected[2], 1e-4));
}

TEST_F(E57ImportTest, ClampsColoursAndIntensitiesToTheirLimits) {
  const std::vector<double> values = {10, 30, 25, 5, 99, 30};
  const std::vector<double> invalid = {0, 0, 0, 0, 0, 1};
  const std::string limited = "type='Float' minimum='10' maximum='30'";
  const E57TestScan rich =
      alongX({1, 2, 3, 4, 5, 6},
             {{"colorRed", values, limited},
              {"colorGreen", values, "type='Integer' minimum='0' maximum='255'", 8},
              {"colorBlue", values},
              {"isColorInvalid", invalid, kFlag, 1},
              {"intensity", values},
              {"isIntensityInvalid", invalid, kFlag, 1}},
             e57Structure("intensityLimits", {{"intensityMinimum", 10}, {"intensityMaximum", 30}}));
  const PointCloud& cloud = Import("site.e57", makeE57({rich, alongX({7})}));

  const core::ScanPoints& points = scanOf(cloud).GetPoints();
  // Red is scaled by its limits: 25 becomes (25 - 10) / 20 * 255 = 191.25, cut to 191, while 5 and
  // 99 clamp to 0 and 255. Green spans 0 to 255 and passes unchanged. The sixth point is flagged
  // and gets the default colour.
  EXPECT_THAT(points.colors, ElementsAre(PointColor(0, 10, 255), PointColor(255, 30, 255),
                                         PointColor(191, 25, 255), PointColor(0, 5, 255),
                                         PointColor(255, 99, 255), PointColor()));
  // As signed 16-bit numbers the limits are -32767 (0x8001) and 32767, so 25 lies at 0.75 * 65534
  // - 32767 = 16383.5, cut to 16383. An invalid intensity becomes 0, not the lower limit.
  EXPECT_THAT(points.intensities, ElementsAre(0x8001, 32767, 16383, 0x8001, 32767, 0));
  EXPECT_EQ(scanOf(cloud, 0).GetAttributes(), 3);
  EXPECT_EQ(scanOf(cloud, 1).GetAttributes(), 0);
  EXPECT_TRUE(cloud.GetHasColor() && cloud.GetHasIntensity());
}

TEST_F(E57ImportTest, TimesPointsFromTheStartOfTheirScan) {
  // Stamps count from the start at 1005: the points at x = 6 and 8 are timed 1006 and 1008, when
  // the flight is right above them. The second point is flagged, and 1055 is after the flight ends
  // at 1020.
  const std::vector<test::E57Column> times = {{"timeStamp", {1, 2, 3, 50}},
                                              {"isTimeStampInvalid", {0, 1, 0, 0}, kFlag, 1}};
  const std::string started = pose(kUtmOrigin + Vector3d(5, 0, 0)) +
                              e57Structure("acquisitionStart", {{"dateTimeValue", 1005}});
  const std::string file =
      makeE57({alongX({1, 2, 3, 4}, times, started),
               alongX({1, 2, 3, 4}, times,
                      started + e57Structure("time:timeBounds", {{"time:timeMinimum", 1015}})),
               alongX({1, 2}, {}, started)});
  AddFlight(0, 20, 1000);
  // The unknown system goes first: an import in a known one converts the flight, which would then
  // no longer lie above unconverted points.
  for (const std::string srs : {"UnKnown", kUtm}) {
    const PointCloud& cloud = Import("mobile.e57", file, srs);
    EXPECT_EQ(cloud.GetSRS(), srs == kUtm ? kEnuAtOrigin : "");
    EXPECT_EQ(cloud.GetNumPoints(), 4U);
    EXPECT_EQ(scanOf(cloud, 2).GetNumPoints(), 0U);
    EXPECT_TRUE(isNear(scanOf(cloud, 0).GetPoints().normals.at(1), Eigen::Vector3f(0, 0, 1), 1e-3));
    // The time bounds start this scan at 1015 instead: the point at x = 8 is timed 1018, with the
    // flight at x = 18 and 10 up, hence the slant.
    EXPECT_TRUE(isNear(scanOf(cloud, 1).GetPoints().normals.at(1),
                       Eigen::Vector3f(1, 0, 1).normalized(), 1e-3));
  }
}

TEST_F(E57ImportTest, SaysWhyAFileIsSkipped) {
  const E57TestScan scan = alongX({1, 2});
  EXPECT_EQ(Import("a.e57", makeE57({scan}), "Local", Vector3d(1, 1, 1)).GetSRS(), "");
  ExpectRefused("open e57 file failed.", "a.e57", "not a scan");
  ExpectRefused("scans count is zero.", "a.e57", makeE57({}));
  ExpectRefused("more than one scan when source Position is set.", "a.e57", makeE57({scan, scan}),
                "", Vector3d(1, 1, 1));
  ExpectRefused("Read Scan Header Failed", "a.e57",
                makeE57({alongX({1}, {{"odd", {1}, "type='Odd'"}})}));
  ExpectRefused("transform point failed\n", "a.e57", makeE57({scan, alongX({1, NAN})}));
  ExpectRefused("Read Scan Data Failed", "a.e57", makeE57({scan}), "nonsense");
  // Comes last, because once there is a trajectory a file without time stamps is refused.
  AddFlight(0, 1);
  ExpectRefused("has no gps time", "a.e57", makeE57({scan}));
}

using SampleScanImport = E57ImportTest;

TEST_F(SampleScanImport, ImportsRealScansOfBothFormatsWithTheirLevelsOfDetail) {
  SKIP_WITHOUT_SAMPLE("e57/pumpARowColumnIndexNoInvalidPoints.e57");
  SKIP_WITHOUT_SAMPLE("las/lone-star-split-4.laz");
  ASSERT_TRUE(clouds_->Import({test::samplesFolder() / "e57/pumpARowColumnIndexNoInvalidPoints.e57",
                               test::samplesFolder() / "las/lone-star-split-4.laz"},
                              boost::none, "", LodOutput::Build));
  EXPECT_EQ(clouds_->GetNumPoints(), 155201U + 108715U);
  for (const auto& cloud : clouds_->GetPointClouds()) {
    EXPECT_TRUE(cloud->GetHasIntensity());
    EXPECT_NE(test::readBytes(dynamic_cast<PointCloud&>(*cloud).GetLodPath()), "");
  }
}

}  // namespace
}  // namespace quiltmere::master
