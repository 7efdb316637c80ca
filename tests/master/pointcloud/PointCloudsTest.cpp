/*
 * Covers the collection of clouds as a whole: sensor positions looked up in trajectories, saving
 * and reopening, clouds without their owners, and what a failed import leaves behind. Tests work
 * on the fixture's `clouds_`, which `Reopen` replaces together with `project_`, so references
 * taken before it must not be used afterwards.
 */
#include "master/project/AeroTriangulation.h"
#include "tests/master/pointcloud/ImportFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace quiltmere::master {
namespace {

using test::isNear;
using test::makeLas;
using testing::HasSubstr;
using PointCloudsTest = ImportFixture;

TEST(SensorTrajectories, GiveThePositionOnTheFirstThatSpansATime) {
  // The empty entry and the one with two times but one position are passed over, although 0 to 100
  // would span every finite time below. 27.5 lies in two trajectories and takes the first: 10 +
  // 0.75 * 40 = 40. For 31 the next one gives 100 + 6 = 106.
  const SensorTrajectories trajectories = {{},
                                           {{{0, 100}, {{-1, 0, 0}}}},
                                           {{{10, 20, 30}, {{0, 0, 0}, {10, 0, 0}, {50, 0, 0}}}},
                                           {{{25, 40}, {{100, 0, 0}, {115, 0, 0}}}},
                                           {{{50}, {{7, 0, 0}}}}};
  // Marks a case without a match and is also the starting x, which shows that the position is then
  // left alone.
  constexpr double kNone = -99;
  const std::pair<double, double> cases[] = {{10, 0},     {12, 2},     {20, 10}, {27.5, 40},
                                             {30, 50},    {31, 106},   {50, 7},  {9, kNone},
                                             {41, kNone}, {NAN, kNone}};
  for (const auto& [time, x] : cases) {
    Eigen::Vector3d position(kNone, 0, 0);
    EXPECT_EQ(interpolateTrajectoryPosition(trajectories, time, position) != nullptr, x != kNone);
    EXPECT_NEAR(position.x(), x, 1e-12) << time;
  }
}

TEST_F(PointCloudsTest, SurviveReopeningAndSoDoChangesToABlocksCopy) {
  PointCloud& imported = Import("east.wing.LAS", makeLas(0, Row(20)));
  const std::wstring guid = imported.GetGUID();
  EXPECT_THAT(test::namesIn(folder_ / "project/Project/Intermediate/PointClouds/PointCloudData"),
              testing::ElementsAre(toUTF8(scanOf(imported).GetGUID()) + ".pc"));
  const PointClouds* copy = project_->CreateAT(L"block")->GetPointClouds();
  EXPECT_NE(copy->GetPointCloud(0), &imported);
  // A block's copy has clouds of its own but shares their scans.
  EXPECT_EQ(&scanOf(*copy->GetPointCloud(0)), &scanOf(imported));

  Reopen();
  project_->GetAT(L"block")->GetPointClouds()->GetPointCloud(0)->SetColorMode(7);
  Reopen();
  const auto& inBlock =
      dynamic_cast<PointCloud&>(*project_->GetAT(L"block")->GetPointClouds()->GetPointCloud(0));
  EXPECT_EQ(inBlock.GetColorMode(), 7);
  EXPECT_EQ(inBlock.GetGUID(), guid);
  EXPECT_EQ(inBlock.GetAlias(), L"east.wing");
  EXPECT_EQ(clouds_->GetPointCloud(0)->GetColorMode(), 1);
  ASSERT_TRUE(clouds_->LoadPoints(inBlock.GetPointDataDir()));
  EXPECT_EQ(clouds_->GetPointCloud(0)->GetNumLoadedPoints(), 20U);
}

TEST_F(PointCloudsTest, OutliveTheirOwnersWithoutAFolder) {
  // Holds a reference of its own, so the cloud outlives the project and then the collection, and
  // has to fail cleanly without them.
  const RefPtr<PointCloud> cloud = &Import("row.las", makeLas(0, Row(20)));
  project_.reset();
  EXPECT_EQ(clouds_->GetPointCloudsPath(), Path());
  ExpectRefused("without a project folder", "row.las", makeLas(0, Row(20)));
  clouds_.reset();
  EXPECT_FALSE(cloud->SavePoints());
  EXPECT_FALSE(cloud->BuildLod());
}

TEST_F(PointCloudsTest, ImportSucceedsWhenAnyFileDoes) {
  const std::string las = makeLas(0, Row(20));
  std::vector<Path> paths = {folder_ / "missing.las", Write("cloud.E5", las), Write("bare", las),
                             Write("cut.las", las.substr(0, las.size() - 1))};
  EXPECT_TRUE(clouds_->Import({}, boost::none, ""));
  EXPECT_FALSE(clouds_->Import(paths, boost::none, ""));
  EXPECT_THAT(log_.Take(),
              testing::AllOf(HasSubstr("file not exists:"), HasSubstr("not support:e5\n"),
                             HasSubstr("not support:\n"), HasSubstr("cut short")));
  // Goes between failing files: neither a failure before it nor one after it may spoil the result.
  paths.insert(paths.begin() + 1, Write("good.las", las));
  EXPECT_TRUE(clouds_->Import(paths, boost::none, ""));
  EXPECT_EQ(clouds_->GetSize(), 1U);
}

TEST_F(PointCloudsTest, AFileWhoseScansCannotAllBeWrittenLeavesNoTrace) {
  const auto scan = [](std::size_t count) {
    const std::vector<double> values(count, count);
    return test::E57TestScan{
        {{"cartesianX", values}, {"cartesianY", values}, {"cartesianZ", values}}};
  };
  const Path file = Write("two.e57", test::makeE57({scan(2), scan(100)}));
  // Set after the E57 file is written, so it limits the import alone. The second scan's hundred
  // points do not fit, and whatever was written for the first scan must be removed again.
  const test::FileSizeLimit fullDisk(1000);
  EXPECT_FALSE(clouds_->Import({file}, boost::none, ""));
  EXPECT_EQ(clouds_->GetSize(), 0U);
  EXPECT_THAT(test::namesIn(clouds_->GetPointDataDir()), testing::IsEmpty());
}

TEST_F(PointCloudsTest, ConvertEachTrajectoryOnceOverManyImports) {
  const Path file = Write("row.las", makeLas(1, Row(40)));
  const auto expectImport = [&](const std::vector<Path>& paths, std::uint64_t pointsEach) {
    ASSERT_TRUE(clouds_->Import(paths, boost::none, kUtm)) << log_.Take();
    const core::PointCloud& cloud = *clouds_->GetPointClouds().back();
    EXPECT_EQ(cloud.GetSRS(), kEnuAtOrigin);
    EXPECT_EQ(cloud.GetNumPoints(), pointsEach);
    for (const Eigen::Vector3f& normal : scanOf(cloud).GetPoints().normals) {
      EXPECT_TRUE(isNear(normal, Eigen::Vector3f(0, 0, 1), 1e-4));
    }
    EXPECT_TRUE(isNear(clouds_->GetTrajectory().at(0).positions.at(1),
                       Eigen::Vector3d(19 / kUtmScale, 0, 10), 1e-3));
  };
  AddFlight(0, 19);
  ExpectRefused("cut short", "bad.las", "LASF", kUtm);
  EXPECT_EQ(clouds_->GetTrajectory().at(0).positions.at(0).x(), kUtmOrigin.x());
  expectImport({file, file}, 20);

  // That the first flight is already converted has to survive saving and cloning; converted again,
  // it would no longer be above the points. The new flight, still in grid coordinates, adds the
  // points of times 30 to 39 to the 20 of 0 to 19.
  Reopen();
  clouds_ = clouds_->Clone();
  AddFlight(30, 39);
  expectImport({file}, 30);

  // Even with no cloud left the frame must stay the same, since the flights are already converted
  // into it.
  while (clouds_->RemovePointCloud(0)) {
  }
  expectImport({file}, 30);
}

}  // namespace
}  // namespace quiltmere::master
