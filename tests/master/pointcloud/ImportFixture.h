#pragma once

#include <gmock/gmock.h>

#include "master/pointcloud/PointClouds.h"
#include "master/project/Project.h"
#include "tests/core/geodesy/Near.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScanFiles.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {

/// At `kUtmOrigin`, 9 degrees east on the equator, this grid's axes point east and north, and a
/// metre on the ground is `kUtmScale` of its own.
constexpr char kUtm[] = "EPSG:32632";
inline const Eigen::Vector3d kUtmOrigin(500000, 0, 0);
constexpr double kUtmScale = 0.9996;
constexpr char kEnuAtOrigin[] = "ENU:0,9";

/// A project, and files to import into it.
class ImportFixture : public testing::Test {
 protected:
  ImportFixture() {
    project_->SetName(L"survey");
    project_->SetProjectDir(folder_ / "project");
  }

  /// A metre apart eastwards from `kUtmOrigin`, and a second apart from time 0.
  static std::vector<test::LasRecord> Row(int count) {
    std::vector<test::LasRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i)
      records.push_back({kUtmOrigin + Eigen::Vector3d(i, 0, 0), 1. * i});
    return records;
  }

  /// Ten metres above the points of a `Row` from `first` to `last`.
  void AddFlight(double first, double last, double timeOffset = 0) {
    clouds_->AddTrajectory(
        {timeOffset + first, timeOffset + last},
        {kUtmOrigin + Eigen::Vector3d(first, 0, 10), kUtmOrigin + Eigen::Vector3d(last, 0, 10)});
  }

  Path Write(const std::string& name, const std::string& bytes) {
    test::writeBytes(folder_ / name, bytes);
    return folder_ / name;
  }

  /// The new cloud. Throws when there is none.
  PointCloud& Import(const std::string& name, const std::string& bytes, const std::string& srs = "",
                     const boost::optional<Eigen::Vector3d>& sensor = boost::none) {
    if (!clouds_->Import({Write(name, bytes)}, sensor, srs)) throw std::runtime_error(log_.Take());
    return dynamic_cast<PointCloud&>(*clouds_->GetPointClouds().back());
  }

  void ExpectRefused(const std::string& reason, const std::string& name, const std::string& bytes,
                     const std::string& srs = "",
                     const boost::optional<Eigen::Vector3d>& sensor = boost::none) {
    const std::uint64_t before = clouds_->GetSize();
    log_.Take();
    EXPECT_FALSE(clouds_->Import({Write(name, bytes)}, sensor, srs)) << reason;
    EXPECT_THAT(log_.Take(), testing::HasSubstr(reason));
    EXPECT_EQ(clouds_->GetSize(), before);
  }

  void Reopen() {
    ASSERT_EQ(project_->Save().code, ResultInfo().code);
    const Path file = project_->GetProjectFilePath();
    project_ = Project::Create();
    std::wstring message;
    ASSERT_EQ(project_->Load(file, message).code, ResultInfo().code);
    clouds_ = project_->GetPointClouds();
  }

  test::TempFolder folder_;
  test::LogCapture log_;
  RefPtr<Project> project_ = Project::Create();
  RefPtr<PointClouds> clouds_ = project_->GetPointClouds();
};

inline core::PointCloudScan& scanOf(const core::PointCloud& cloud, std::size_t index = 0) {
  return *cloud.GetScans().at(index);
}

}  // namespace quiltmere::master
