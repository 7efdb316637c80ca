/*
 * Gives exchange tests a temporary project, a captured log and a way to wrap block content in a
 * complete document and import it. Tests call import() or the exchange object directly, then look
 * at the result through block() and group(), which read whatever project currently holds.
 * startProject() and reopen() replace that project, so references taken from the old one must not
 * be used afterwards. reprojectionRms() judges an imported block as a whole by projecting its tie
 * points back into its photos.
 */
#pragma once

#include <boost/optional/optional_io.hpp>
#include <gmock/gmock.h>

#include "core/camera/Calibration.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ControlPoint.h"
#include "master/project/Project.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {

/// An empty project with a folder, to import into.
class ExchangeFixture : public testing::Test {
 protected:
  ExchangeFixture() { startProject("project"); }

  void startProject(const std::string& name) {
    project = Project::Create();
    project->SetName(L"p");
    project->SetProjectDir(folder / name);
  }

  void reopen() {
    // The path has to be read first, because the next line replaces the project that knows it.
    const Path file = project->GetProjectFilePath();
    project = Project::Create();
    std::wstring message;
    ASSERT_TRUE(project->Load(file, message).Succeeded());
  }

  /// The systems are 1: earth-centred, 2: longitude and latitude, and 3: local.
  Path writeDocument(const std::string& blockContent, const std::string& name = "块.Xml") {
    // The content is pasted in unescaped, so a test can also pass broken XML, or close the block
    // and open a second one.
    test::writeBytes(folder / name,
                     "<BlocksExchange><SpatialReferenceSystems>"
                     "<SRS><Id>1</Id><Definition>EPSG:4978</Definition></SRS>"
                     "<SRS><Id>2</Id><Definition>EPSG:4326</Definition></SRS>"
                     "<SRS><Id>3</Id><Definition>Local:unit=meter</Definition></SRS>"
                     "</SpatialReferenceSystems><Block>" +
                         blockContent + "</Block></BlocksExchange>");
    return folder / name;
  }

  bool import(const std::string& blockContent) {
    return exchange->ImportAT(writeDocument(blockContent), project.get(), L"");
  }

  // The result is dereferenced without a check, so the project must already hold a block.
  AeroTriangulation& block() { return *ImportExportProjectCC::GetImportedAT(project.get()); }
  PhotoGroup& group(std::size_t index) { return *block().GetPhotoGroups()->GetGroups().at(index); }

  /// The root mean square distance between the block's measurements and its projected tie points.
  double reprojectionRms(std::size_t expectedMeasurements) {
    const RefPtr<core::Calibration> calibration = core::Calibration::Create();
    block().ConvertToCalibration(calibration.get(), FocalLengthRule::Required, TrackSelection::All);
    double sum = 0;
    std::size_t count = 0;
    for (const auto& track : calibration->tracks) {
      for (const auto& measurement : track.measurements) {
        const core::View& view = calibration->views[measurement.viewId];
        const Eigen::Vector3d inCamera = view.pose->pose.Apply(track.position);
        sum +=
            (calibration->FindIntrinsic(view)->Project(inCamera) - measurement.pixel).squaredNorm();
        ++count;
      }
    }
    EXPECT_EQ(count, expectedMeasurements);
    // Without measurements this is 0 / 0, a NaN, which fails the callers' comparisons as well.
    return std::sqrt(sum / static_cast<double>(count));
  }

  // Declared before project, so the fixture lets go of the project before the folder is destroyed.
  test::TempFolder folder;
  test::LogCapture log;
  RefPtr<ImportExportProjectCC> exchange = ImportExportProjectCC::Create();
  RefPtr<Project> project;
};

}  // namespace quiltmere::master
