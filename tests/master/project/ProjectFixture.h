#pragma once

#include <functional>

#include <gmock/gmock.h>

#include "core/camera/Calibration.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/ATOptions.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ControlPoints.h"
#include "master/project/Project.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {

/// An unsaved project "site" with one camera of 4000 by 3000 pixels, whose photos have the IDs 0 to
/// 3, and a block "A" made from it.
class ProjectFixture : public testing::Test {
 protected:
  ProjectFixture();

  /// A new project that does not wait for locks.
  static RefPtr<Project> NewProject();
  /// Closes the project without saving it, and opens its file with a new object.
  void Reopen();
  void SaveAndReopen();

  AeroTriangulation& Block(const std::wstring& name = L"A") const;
  PhotoGroup& Group(const std::wstring& block = L"A") const;
  Photo& PhotoOfA(int id) const { return *Block().GetPhotoGroups()->GetPhoto(id); }

  /// Changes an enciphered document on disk.
  static void EditDocument(const Path& file, const std::function<void(Tree&)>& edit);
  /// Leaves a result for block A, as an engine does.
  void WriteResult(const core::Calibration& result) const;

  test::LogCapture log_;
  test::TempFolder folder_;
  const Path file_ = folder_ / "site.prj";
  const Path blockFile_ = folder_ / "Project/Intermediate/AeroTriangulation/A/A.bin";
  const Path blockBackup_ = folder_ / "Project/Intermediate/AeroTriangulation/A/A.bin.bak";
  const Path resultFile_ = folder_ / "Project/Result/AeroTriangulation/A/CR.bin";
  RefPtr<Project> project_;
};

/// A point measured in each of the photos.
core::CalibrationPoint trackIn(const std::vector<int>& photoIds);
ControlPoint& addControlPoint(AeroTriangulation& block, const std::wstring& name,
                              const std::string& system, const Eigen::Vector3d& position,
                              const std::vector<int>& photoIds = {});
/// A cloud with one scan, which claims some points.
PointCloud& addCloud(PointClouds& clouds, const std::string& system, double spacing = 0.01);

}  // namespace quiltmere::master
