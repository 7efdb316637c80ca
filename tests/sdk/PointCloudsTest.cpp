#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

class Scans : public ClientFixture {
 protected:
  Scans() {
    Outsider("scans", input);
    EXPECT_TRUE(clouds->Import({input / "missing.las", input / "red.las", input / "plain.e57"},
                               Eigen::Vector3d(0, 0, 9), ""));
  }

  SmartPtr<PointCloudScan> Scan(int cloud) {
    return hold(clouds->GetPointCloud(cloud))->GetScans()[0];
  }

  const SmartPtr<PointClouds> clouds = project->GetPointClouds();
};

TEST_F(Scans, GetPointsReplacesEveryArray) {
  ASSERT_EQ(clouds->GetSize(), 2u);
  ASSERT_TRUE(clouds->LoadPoints());
  PointCloudPoints points;
  Scan(0)->GetPoints(points);
  Scan(0)->GetPoints(points);
  ASSERT_EQ(points.colors.size(), 30u);
  EXPECT_EQ(points.colors[2].red, 255);
  EXPECT_EQ(points.intensities.size(), 30u);
  // The position given is the scanner's, and moves no point.
  EXPECT_TRUE(points.positions[2].isApprox(Eigen::Vector3d(2, 6, 8)));
  EXPECT_EQ(*Scan(0)->GetSourcePosition(), Eigen::Vector3d(0, 0, 9));

  Scan(1)->GetPoints(points);
  EXPECT_EQ(points.positions.size(), 2u);
  EXPECT_THAT(points.colors, IsEmpty());
  EXPECT_THAT(points.intensities, IsEmpty());
}

TEST_F(Scans, AnUnloadedCloudIsNotWrittenAsAnEmptyFile) {
  const auto cloud = hold(clouds->GetPointCloud(0));
  clouds->UnLoadPoints();
  EXPECT_EQ(clouds->GetNumPoints(), 32u);
  EXPECT_FALSE(Scan(0)->GetBoundingBox().IsValid());
  EXPECT_FALSE(cloud->SaveAsPly(folder / "cloud.ply"));
  EXPECT_FALSE(fs::exists(folder / "cloud.ply"));

  ASSERT_TRUE(Scan(0)->LoadPoints(clouds->GetPointCloudsPath() / "PointCloudData"));
  ASSERT_TRUE(cloud->SaveAsPly(folder / "cloud.ply"));
  EXPECT_THAT(readBytes(folder / "cloud.ply"), HasSubstr("element vertex 31"));
}

TEST_F(Scans, TheirTrajectoryComesBackWithoutShortPolylines) {
  MultiPolyline3D trajectory;
  trajectory.GetPolylines().resize(2);
  trajectory.GetPolylines()[0].points.assign(2, Eigen::Vector3d::Zero());
  trajectory.GetPolylines()[1].points.assign(3, Eigen::Vector3d::Ones());
  EXPECT_FALSE(Scan(0)->GetSourceTrajectory());
  Scan(0)->SetSourceTrajectory(trajectory);
  EXPECT_EQ(Scan(0)->GetSourceTrajectory()->GetPolylines().size(), 1u);
}

}  // namespace
}  // namespace quiltmere::test
