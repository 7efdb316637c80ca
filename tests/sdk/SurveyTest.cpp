#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

/// One survey from photos to tiles, made by the client program through exported calls alone, and
/// then checked against the truth of the synthetic survey.
class Survey : public ClientFixture {
 protected:
  void Run() {
    for (const char* made : {"photos", "block", "scans"}) Outsider(made, input);
    Client("begin-survey", folder.Path());
    EXPECT_THAT(Outsider("finish-job", queue),
                HasSubstr("AdjustFromControlPoint: 1 cameras, 24 views, 5 control points"));
    const std::string finished = Client("finish-survey", folder.Path());
    EXPECT_THAT(finished, HasSubstr("reconstruction in EPSG:32632, 4 tiles\n"));
    const auto start = finished.find("folder ") + 7;
    reconstructionDir = finished.substr(start, finished.find('\n', start) - start);
    Reopen();
    block = project->GetAT(L"Block");
    ASSERT_TRUE(block);
  }

  void ExpectTheTruth() {
    Eigen::Vector2d origin;
    ASSERT_TRUE(block->GetENU(origin));
    EXPECT_TRUE(origin.isApprox(Eigen::Vector2d(45, 7), 1e-5)) << origin;
    const auto groups = hold(block->GetPhotoGroups());
    const auto camera = groups->GetPhotoGroups()[0];
    EXPECT_EQ(*camera->GetFocalLength(), 200);

    std::vector<CalibrationPoint> tracks(1);
    ASSERT_TRUE(block->GetTracks(tracks));
    ASSERT_EQ(tracks.size(), kTrackCount);
    ASSERT_GE(tracks[0].measurements.size(), 2u);
    for (const Measurement& seen : tracks[0].measurements) {
      const auto [rotation, centre] = hold(groups->GetPhoto(seen.photoId))->GetPose();
      const Eigen::Vector3d inCamera = *rotation * (tracks[0].position - *centre);
      const Eigen::Vector2d pixel =
          200 * inCamera.head<2>() / inCamera.z() + *camera->GetPrincipalPoint();
      EXPECT_LT((pixel - seen.position).norm(), 5) << "only lens distortion may lie between them";
    }
  }

  void Export() {
    ASSERT_TRUE(block->ExportAT(folder / "block.xml", {"EPSG:32632", true}));
    EXPECT_THAT(readBytes(folder / "block.xml"),
                AllOf(HasSubstr("EPSG:32632"), HasSubstr("<TiePoint>")));
    ASSERT_TRUE(block->ExportATReport(folder / "report.html"));
    EXPECT_THAT(readBytes(folder / "report.html"), HasSubstr("</html>"));
  }

  SmartPtr<AeroTriangulation> block;
  fs::path reconstructionDir;
};

TEST_F(Survey, IsAllThereWhenAnotherProcessOpensIt) {
  ASSERT_NO_FATAL_FAILURE(Run());
  ExpectTheTruth();
  Export();

  EXPECT_THAT(ShowInNewProcess(),
              AllOf(HasSubstr("block Block: 24 photos, 24 posed, 2000 tracks, completed\n"),
                    HasSubstr("block North: 24 photos, 24 posed, 2000 tracks\n"),
                    HasSubstr("3 clouds, 532 points\n")));

  // No call fetches a loaded block's reconstruction, but removing it shows that it was there.
  Reopen();
  EXPECT_TRUE(fs::exists(reconstructionDir));
  EXPECT_FALSE(hold(project->GetAT(L"Block"))->RemoveReconstruction(L"town"));
  EXPECT_TRUE(hold(project->GetAT(L"Block"))->RemoveReconstruction(L"Town"));
  EXPECT_FALSE(fs::exists(reconstructionDir));
}

}  // namespace
}  // namespace quiltmere::test
