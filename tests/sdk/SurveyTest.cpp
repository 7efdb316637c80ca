#include "tests/sdk/ClientFixture.h"
#include "tests/support/Samples.h"

namespace quiltmere::test {
namespace {

/// One survey from photos to tiles, through exported calls alone.
class Survey : public ClientFixture {
 protected:
  void AddControlPoints() {
    std::vector<SmartPtr<ControlPoint>> points;
    ASSERT_TRUE(hold(block->GetControlPointsManager())
                    ->ParseControlPoints(wide(input / "points.xml"), points));
    for (const auto& point : points) ASSERT_TRUE(block->AddControlPoint(point.get()));
    block->SetPositioningType(PositioningType::Geographic);
    block->SetAtOptions(hold(ATOptions::Create(block.get())).get());
  }

  void Adjust() {
    ASSERT_TRUE(block->SumbitATJob());
    EXPECT_THAT(Outsider("finish-job", queue),
                HasSubstr("AdjustFromControlPoint: 1 cameras, 24 views, 5 control points"));
    double percent = 0;
    ASSERT_EQ(block->GetATJobStatus(percent), JobStatus::Completed);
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

  void Divide() {
    const auto reconstruction = hold(Reconstruction::Create(L"Town", block.get()));
    ASSERT_TRUE(block->AddReconstruction(reconstruction.get()));
    EXPECT_EQ(reconstruction->GetSpatialReference(), "EPSG:32632");
    // Four squares that meet below the middle of the survey.
    const Eigen::Vector3d middle(342370, 4984896, 300);
    reconstruction->SetBoundingBox({middle.array() - 49, middle.array() + 49});
    reconstruction->SetTilingMode(Reconstruction::TilingMode::PlanarGrid);
    reconstruction->SetOriginMode(Reconstruction::OriginMode::Custom);
    reconstruction->SetOrigin(middle);
    reconstruction->SetTileSize(50);
    EXPECT_EQ(reconstruction->GetNumberTiles(), 4u);
    ASSERT_TRUE(reconstruction->Save());
    reconstructionDir = reconstruction->GetReconstructionPath();
  }

  void ImportFromElsewhere() {
    Outsider("block", input);
    Outsider("scans", input);
    writeBytes(input / "north.at", Package());
    ASSERT_TRUE(project->ImportAT(input / "north.at"));
    const fs::path laz = sourceFolder() / "tests/core/scanformats/fixtures/chunked-v2-format1.laz";
    ASSERT_TRUE(hold(project->GetPointClouds())
                    ->Import({input / "red.las", input / "plain.e57", laz}, boost::none, ""));
  }

  const SmartPtr<AeroTriangulation> block = MakeBlock();
  fs::path reconstructionDir;
};

TEST_F(Survey, IsAllThereWhenAnotherProcessOpensIt) {
  ASSERT_NO_FATAL_FAILURE(AddControlPoints());
  ASSERT_NO_FATAL_FAILURE(Adjust());
  ExpectTheTruth();
  Export();
  Divide();
  ImportFromElsewhere();
  ASSERT_TRUE(project->Save());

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
