/*
 * Checks how scans are saved, loaded and exported, how a cloud is described in a tree, and how a
 * set of clouds loads and removes its members. The fixture holds one cloud with one scan of two
 * coloured points, and the exact bytes its file should contain. Expected files are built byte by
 * byte, so a change of layout fails here even if saving and loading still agree with each other. A
 * loaded scan does not read its file again, so tests unload it before a load that must reach the
 * disk.
 */
#include <gmock/gmock.h>

#include "core/pointcloud/PointCloudTree.h"
#include "core/pointcloud/PointClouds.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::core {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Joins the raw bytes of the values in the byte order of the machine. The type of each argument
// sets its width: 2 takes four bytes, 2L eight where long has 64 bits, 1. eight and 0.F four.
// Changing a literal's suffix therefore changes the file being described.
template <class... Values>
std::string bytesOf(Values... values) {
  return (std::string(reinterpret_cast<const char*>(&values), sizeof values) + ...);
}

class PointCloudTest : public testing::Test {
 protected:
  PointCloudTest() {
    cloud_->GetScans().push_back(scan_);
    // The second and fourth arrays stay empty, which matches the two zero counts in arrays_.
    scan_->GetPoints() = {{{1, 2, 3}, {4, 5, 6}}, {}, {{'a', 'b', 'c'}, {'d', 'e', 'f'}}, {}};
    scan_->SetNumPoints(2);
  }

  bool Load(const std::string& bytes) {
    // Without this, LoadPoints would return true at once and leave the new bytes unread.
    scan_->UnLoadPoints();
    test::writeBytes(file_, bytes);
    return scan_->LoadPoints(folder_.Path());
  }

  test::TempFolder folder_;
  test::LogCapture log_;
  RefPtr<PointCloud> cloud_ = new PointCloud;
  RefPtr<PointCloudScan> scan_ = PointCloudScan::Create();
  // Members are initialised in the order of declaration, so folder_ and scan_ must stay above this
  // line.
  const Path file_ = folder_ / toPath(scan_->GetGUID() + L".pc");
  // Each array follows its own 64-bit count: 8 + 48 bytes of positions, 8 for an empty array, 8 +
  // 6 of colours and 8 for another empty one, 86 in all.
  const std::string arrays_ = bytesOf(2L, 1., 2., 3., 4., 5., 6., 0L, 2L) + "abcdef" + bytesOf(0L);
};

TEST_F(PointCloudTest, WritesScanFilesInVersionTwoAndReadsBothVersions) {
  ASSERT_TRUE(scan_->SavePoints(folder_.Path()));
  EXPECT_EQ(test::readBytes(file_), bytesOf(2) + arrays_);
  const ScanPoints& points = scan_->GetPoints();
  // Versions 0 and -1 are read with the same layout as version 2; version 1 has a different one,
  // tested below.
  for (const int version : {2, 0, -1}) {
    ASSERT_TRUE(Load(bytesOf(version) + arrays_));
    EXPECT_EQ(scan_->GetBoundingBox().max, Eigen::Vector3d(4, 5, 6));
    EXPECT_EQ(points.colors.at(1), PointColor('d', 'e', 'f'));
  }
  // The folder does not exist, so success shows that a loaded scan does not look at the disk.
  EXPECT_TRUE(scan_->LoadPoints(folder_ / "loaded already"));

  // Version 1 has a single count and then whole points: position, normal, colour and a 16-bit
  // intensity, 24 + 12 + 3 + 2 = 41 bytes each. The bytes 1 and 2 read as 0x0201 because the low
  // byte comes first.
  ASSERT_TRUE(Load(bytesOf(1, 2L, 1., 2., 3., 0.F, 0.F, 1.F) + "abc\1\2" +
                   bytesOf(4., 5., 6., 1.F, 0.F, 0.F) + "def\3\4"));
  EXPECT_EQ(points.positions.at(1), Eigen::Vector3d(4, 5, 6));
  EXPECT_EQ(points.normals.at(1), Eigen::Vector3f(1, 0, 0));
  EXPECT_EQ(points.colors.at(1), PointColor('d', 'e', 'f'));
  EXPECT_THAT(points.intensities, ElementsAre(0x0201, 0x0403));
}

TEST_F(PointCloudTest, StaysUnloadedWhenItsFileIsBad) {
  const std::pair<std::string, const char*> cases[] = {
      {bytesOf(3) + arrays_, "version is lower.3 --  2"},
      {"", "cut short"},
      {bytesOf(2) + arrays_.substr(0, arrays_.size() - 1), "cut short"},
      {bytesOf(2, 1L << 40), "cut short"},
      {bytesOf(1, -1L), "cut short"}};
  for (const auto& [bytes, reason] : cases) {
    EXPECT_FALSE(Load(bytes));
    // The file short of one byte still has all its positions, so this shows that nothing of a
    // failed load is kept.
    EXPECT_TRUE(scan_->GetPoints().positions.empty());
    EXPECT_THAT(log_.Take(), HasSubstr(reason));
  }
  EXPECT_FALSE(scan_->LoadPoints(folder_ / "elsewhere"));
  EXPECT_THAT(log_.Take(), HasSubstr("file not  exists:"));
}

TEST_F(PointCloudTest, NeverLosesAScanFileToASave) {
  ASSERT_TRUE(scan_->SavePoints(folder_.Path()));
  {
    // The scan file takes 4 + 86 = 90 bytes, so a limit of 20 makes the write fail partway. The
    // limit ends with the block, before the files are compared.
    const test::FileSizeLimit fullDisk(20);
    EXPECT_FALSE(scan_->SavePoints(folder_.Path()));
    EXPECT_FALSE(cloud_->SaveAsPly(folder_ / "cloud.ply"));
  }
  scan_->UnLoadPoints();
  // An unloaded scan refuses to save; otherwise it would replace a good file with an empty one.
  EXPECT_FALSE(scan_->SavePoints(folder_.Path()));
  EXPECT_EQ(test::readBytes(file_), bytesOf(2) + arrays_);
  // Neither a partial file nor the failed export may be left in the folder.
  EXPECT_THAT(test::namesIn(folder_.Path()), ElementsAre(file_.filename().string()));
}

TEST_F(PointCloudTest, KeepsAGuidFromLeadingOutOfTheFolder) {
  test::writeBytes(folder_ / "data/other", "");
  // A readable scan file lies exactly where the GUID leads from "data", so a load that followed it
  // would succeed and fail the test.
  test::writeBytes(folder_ / "outside.pc", bytesOf(0) + arrays_);
  Tree node;
  node.put("GUID", "../outside");
  readPointCloudScan(node, *scan_);
  EXPECT_FALSE(scan_->SavePoints(folder_ / "data"));
  scan_->UnLoadPoints();
  EXPECT_FALSE(scan_->LoadPoints(folder_ / "data"));
}

TEST_F(PointCloudTest, ExportsSensorsAndThenPointsAsPly) {
  const auto exported = [&] {
    EXPECT_TRUE(cloud_->SaveAsPly(folder_ / "cloud.ply"));
    return test::readBytes(folder_ / "cloud.ply");
  };
  const auto header = [](int count) {
    return concat("ply\nformat binary_little_endian 1.0\nelement vertex ", count,
                  "\nproperty float64 x\nproperty float64 y\nproperty float64 z\n");
  };
  // The scan holds colours, but they are not exported until its attribute says so.
  EXPECT_EQ(exported(), header(2) + "end_header\n" + bytesOf(1., 2., 3., 4., 5., 6.));

  scan_->AddAttribute(PointCloudScan::kHasColors);
  const auto& plain = cloud_->GetScans().emplace_back(PointCloudScan::Create());
  plain->GetPoints().positions = {{7, 8, 9}};
  plain->SetSourcePosition({0, 0, 2});
  // The four vertices are one sensor and three points. Sensors come first, in green. Once one scan
  // has colours every vertex needs them, so the point of the plain scan is written in white.
  EXPECT_EQ(exported(), header(4) +
                            "property uint8 red\nproperty uint8 green\nproperty uint8 blue\n"
                            "end_header\n" +
                            bytesOf(0., 0., 2., '\0', '\xFF', '\0', 1., 2., 3.) + "abc" +
                            bytesOf(4., 5., 6.) + "def" + bytesOf(7., 8., 9.) + "\xFF\xFF\xFF");
  EXPECT_FALSE(PointCloud().SaveAsPly(folder_ / "empty.ply"));
}

TEST_F(PointCloudTest, DescribesItselfUnderTheStoredKeys) {
  const std::pair<const char*, const char*> values[] = {{"SrsWKT", "EPSG:4326"},
                                                        {"ColorMode", "3"},
                                                        {"HasColor", "true"},
                                                        {"HasIntensity", "false"},
                                                        {"MinResolution", "1"},
                                                        {"MeanResolutio", "2"},
                                                        {"MedianResolution", "3"},
                                                        {"MaxResolution", "4"},
                                                        {"BoundingBox.MinX", "1"},
                                                        {"BoundingBox.MinY", "2"},
                                                        {"BoundingBox.MinZ", "3"},
                                                        {"BoundingBox.MaxX", "4"},
                                                        {"BoundingBox.MaxY", "5"},
                                                        {"BoundingBox.MaxZ", "6"},
                                                        {"Scan.Name", "站"},
                                                        {"Scan.GUID", "g"},
                                                        {"Scan.NumberPoints", "5000000000"},
                                                        {"Scan.Attributes", "3"},
                                                        {"Scan.Position.x", "7"},
                                                        {"Scan.Position.y", "8"},
                                                        {"Scan.Position.z", "9"},
                                                        {"Scan.Trajectory", ""}};
  Tree stored, written;
  for (const auto& [key, value] : values) stored.put(key, value);
  PointCloud cloud;
  readPointCloud(stored, cloud);
  EXPECT_EQ(cloud.GetMeanResolution(), 2);
  EXPECT_EQ(cloud.GetMedianResolution(), 3);
  EXPECT_EQ(cloud.GetNumPoints(), 5000000000U);
  writePointCloud(written, cloud);
  // The whole trees are compared, so a key written in addition to the table fails as well as a
  // missing one.
  EXPECT_TRUE(written == stored);

  // Reading an empty tree resets the colour mode but keeps the resolution and the scans. In the
  // same way a scan keeps its GUID and loses its position and trajectory.
  readPointCloud(Tree(), cloud);
  EXPECT_EQ(cloud.GetColorMode(), 0);
  EXPECT_EQ(cloud.GetMinResolution(), 1);
  PointCloudScan& scan = *cloud.GetScans().at(0);
  readPointCloudScan(Tree(), scan);
  EXPECT_EQ(scan.GetGUID(), L"g");
  EXPECT_FALSE(scan.GetSourcePosition() || scan.GetSourceTrajectory());
}

TEST_F(PointCloudTest, ASetLoadsUntilAScanFailsAndRemovesOnlyWhatItHas) {
  ASSERT_TRUE(scan_->SavePoints(folder_.Path()));
  PointClouds clouds;
  clouds.AddPointCloud(cloud_.get());
  // A null cloud is not added, so the empty cloud that follows gets index 1 and index 2 is out of
  // range below.
  clouds.AddPointCloud(nullptr);
  clouds.AddPointCloud(new PointCloud);
  // This scan has no file, so loading fails at the second cloud after the first has loaded its two
  // points.
  clouds.GetPointCloud(1)->GetScans().push_back(PointCloudScan::Create());
  clouds.UnLoadPoints();
  EXPECT_EQ(cloud_->GetNumLoadedPoints(), 0U);
  // The total comes from the declared number of points and does not drop when they are unloaded.
  EXPECT_EQ(clouds.GetNumPoints(), 2U);
  EXPECT_FALSE(clouds.LoadPoints(folder_.Path()));
  EXPECT_EQ(cloud_->GetNumLoadedPoints(), 2U);

  EXPECT_FALSE(clouds.RemovePointCloud(-1) || clouds.RemovePointCloud(2));
  EXPECT_TRUE(clouds.RemovePointCloud(1));
  EXPECT_EQ(clouds.GetPointCloud(1), nullptr);
  EXPECT_TRUE(clouds.LoadPoints(folder_.Path()));
}

}  // namespace
}  // namespace quiltmere::core
