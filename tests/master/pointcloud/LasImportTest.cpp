/*
 * Imports LAS files made from rows of records and checks which points and attributes are kept, the
 * frame they land in and the log text of refusals. Once the fixture has a trajectory, points are
 * matched to it by GPS time and those it does not cover are dropped. Clouds and trajectories pile
 * up during a test, so its steps depend on their order.
 */
#include "tests/master/pointcloud/ImportFixture.h"

namespace quiltmere::master {
namespace {

using test::isNear;
using test::makeLas;
using testing::ElementsAre;
using LasImportTest = ImportFixture;

TEST_F(LasImportTest, KeepsWhatEachPointFormatHas) {
  auto records = Row(20);
  // Channels are scaled, not cut to their high byte: 32768 * 255 / 65535 = 127.5 becomes 127, and
  // 256 becomes 0 rather than 1.
  records[1].color = {65535, 32768, 256};
  for (int format = 0; format <= 5; ++format) {
    SCOPED_TRACE(format);
    const bool colored = format == 2 || format == 3 || format == 5;
    const PointCloud& cloud = Import("row.las", makeLas(format, records));
    const core::PointCloudScan& scan = scanOf(cloud);
    EXPECT_EQ(scan.GetName(), L"row");
    EXPECT_EQ(scan.GetAttributes(), colored ? 1 : 0);
    EXPECT_EQ(cloud.GetHasColor(), colored);
    EXPECT_EQ(scan.GetPoints().ColorAt(1),
              colored ? core::PointColor(255, 127, 0) : core::PointColor(255, 255, 255));
    EXPECT_FALSE(cloud.GetHasIntensity());
    EXPECT_EQ(cloud.GetSRS(), "");
    EXPECT_EQ(cloud.GetBoundingBox().max, records.back().position);
    EXPECT_EQ(*scan.GetSourcePosition(), kUtmOrigin + Eigen::Vector3d(9.5, 0, 0));
    // Seven neighbours on each side in the middle of the row, and fourteen on one at its ends.
    EXPECT_FLOAT_EQ(cloud.GetMinResolution(), 56 / 15.);
    // The distances add up to 2 * (1 + ... + 7) = 56 in the middle and 1 + ... + 14 = 105 at the
    // ends; the divisor 15 counts the point itself, at distance 0.
    EXPECT_FLOAT_EQ(cloud.GetMaxResolution(), 105 / 15.);
  }
}

TEST_F(LasImportTest, StoresIntensitiesOnceOneIsNotZero) {
  auto records = Row(20);
  records[2].intensity = 65535;
  records[3].intensity = 40000;
  const PointCloud& cloud = Import("row.las", makeLas(0, records));
  std::vector<std::uint16_t> expected(20, 0x8001);
  expected[2] = 32767;
  // 40000 / 65535 * 65534 - 32767 is about 7232.4. A zero beside it becomes -32767, stored as
  // 0x8001.
  expected[3] = 7232;
  EXPECT_EQ(scanOf(cloud).GetPoints().intensities, expected);
  EXPECT_EQ(scanOf(cloud).GetAttributes(), 2);
  EXPECT_TRUE(cloud.GetHasIntensity());
}

TEST_F(LasImportTest, ConvertsIntoAnEnuFrameAtTheFirstScannerAndKeepsToIt) {
  const std::string las = makeLas(0, Row(20));
  Import("unplaced.las", las).SetSRS("UnKnown");
  const Eigen::Vector3d sensor = kUtmOrigin + Eigen::Vector3d(0.2, 0.2, 2);
  const PointCloud& first = Import("first.las", las, kUtm, sensor);
  EXPECT_TRUE(isNear(*scanOf(first).GetSourcePosition(), Eigen::Vector3d(0.2, 0.2, 2), 1e-3));
  // The second file has no sensor and its middle is 9.5 m east, yet its last point must land in
  // the first frame. `as_const` gives both pointers one type, which the braced list needs.
  for (const PointCloud* cloud : {&first, &std::as_const(Import("second.las", las, kUtm))}) {
    EXPECT_EQ(cloud->GetSRS(), kEnuAtOrigin);
    EXPECT_TRUE(isNear(scanOf(*cloud).GetPoints().positions.at(19),
                       Eigen::Vector3d(19 / kUtmScale, 0, 0), 1e-4));
  }
}

TEST_F(LasImportTest, LeavesPointsOfAnUnknownSystemAlone) {
  for (const char* srs : {"UnKnown", "Local site grid"}) {
    const PointCloud& cloud = Import("row.las", makeLas(1, Row(20)), srs);
    EXPECT_EQ(cloud.GetSRS(), "");
    EXPECT_EQ(cloud.GetBoundingBox().min, kUtmOrigin);
    AddFlight(0, 19);
  }
  EXPECT_EQ(clouds_->GetTrajectory().at(0).positions.at(0).x(), kUtmOrigin.x());
}

TEST_F(LasImportTest, KeepsThePointsThatATrajectoryCovers) {
  auto records = Row(16);
  records[3].time = NAN;
  // Time 5 puts the sensor at x = 5, one metre east of this point and ten above it, hence the
  // normal along (1, 0, 10).
  records[4].time = 5;
  AddFlight(2, 5, 1e9);
  const PointCloud& cloud = Import("row.las", makeLas(4, records, test::GpsTime::Adjusted));
  const core::PointCloudScan& scan = scanOf(cloud);
  EXPECT_THAT(scan.GetPoints().positions,
              ElementsAre(records[2].position, records[4].position, records[5].position));
  EXPECT_TRUE(isNear(scan.GetPoints().normals.at(1), Eigen::Vector3f(1, 0, 10).normalized(), 1e-6));
  EXPECT_EQ(cloud.GetBoundingBox().min, records[2].position);
  EXPECT_EQ(scan.GetAttributes(), 2);
  EXPECT_FALSE(cloud.GetHasIntensity() || cloud.GetHasColor() || scan.GetSourcePosition());
}

TEST_F(LasImportTest, SaysWhyAFileIsSkipped) {
  auto beyondThePole = Row(20);
  // Latitudes run from 0 to 190 in steps of 10, so 100 is the first to fail. The sensor gives the
  // frame a valid origin; the middle of the points would be at 95 degrees.
  for (auto& record : beyondThePole) record.position = {9, record.time * 10, 0};
  ExpectRefused("number points is 19,we need at least 20 points", "a.las", makeLas(1, Row(19)));
  ExpectRefused("srs is invalid:nonsense", "a.las", makeLas(1, Row(20)), "nonsense");
  ExpectRefused("Transform point Failed:x:9,y:100,z:0", "a.las", makeLas(1, beyondThePole),
                "EPSG:4326", Eigen::Vector3d(9, 0, 0));

  clouds_->AddTrajectory({}, {});
  ExpectRefused("trajectory is empty", "a.las", makeLas(1, Row(20)));
  clouds_->AddTrajectory({0}, {kUtmOrigin});
  ExpectRefused("las file has no gps time", "a.las", makeLas(2, Row(20)));
  ExpectRefused("numPoints not enouth", "a.las", makeLas(1, Row(15)));
  // The one trajectory time, 0, matches the first point, which lies exactly at the sensor, so
  // there is no direction between them.
  ExpectRefused("normal is zero", "a.las", makeLas(1, Row(20)));
  ExpectRefused("ComputeResolution Failed!", "a.las", makeLas(1, Row(20), test::GpsTime::Adjusted));
}

}  // namespace
}  // namespace quiltmere::master
