/*
 * Builds the synthetic survey projects that the reconstruction tests share and checks tile files
 * by brute force. AddSurvey and AddLocalSurveyAround each start a new project, add the block and
 * then create the reconstruction from it, so one of them must run before `R()` is used.
 * ExpectLayoutIsRight repeats the choice of views and pairs without any shortcut, from the same
 * tracks and views that the tiling holds, and so tests the choice but not that input.
 */
#include "tests/master/reconstruction/ReconstructionFixture.h"

#include "core/camera/Similarity.h"
#include "core/camera/ViewFiles.h"
#include "core/geodesy/SRSTransformation.h"
#include "master/tiling/DivideTiling.h"
#include "tests/support/SurveyProject.h"

namespace quiltmere::master {
namespace {

/// Everything that a single point lets into its tile.
void addSeenBy(const std::set<int>& seers, const core::GraphCameras& all,
               core::GraphCameras& tile) {
  // True only if every id of the pair or triplet is among the seers of this one point. Two views
  // that see different points of a tile therefore do not make a pair.
  const auto allSee = [&](auto... ids) { return (seers.count(ids) && ...); };
  for (const auto& pair : all.viewPairs) {
    if (std::apply(allSee, pair)) tile.viewPairs.insert(pair);
  }
  for (const auto& pair : all.extraViewPairs) {
    if (std::apply(allSee, pair)) tile.extraViewPairs.insert(pair);
  }
  for (const auto& triplet : all.viewTriplets) {
    if (std::apply(allSee, triplet)) tile.viewTriplets.insert(triplet);
  }
}

}  // namespace

void ReconstructionFixture::StartSurveyProject() {
  // The block would start with a copy of the fixture's photos.
  project_ = NewProject();
  project_->SetName(L"site");
  project_->SetProjectDir(folder_.Path());
}

void ReconstructionFixture::AddSurvey(Frame frame, unsigned imageWidth) {
  StartSurveyProject();
  // Working on a copy keeps the frame and width of one call out of `survey_` and so out of the
  // next.
  test::SyntheticSurvey survey = survey_;
  survey.frame = frame;
  survey.imageWidth = imageWidth;
  test::addSurveyBlock(*project_, *survey.Build());
  Survey().AddReconstruction(Reconstruction::Create(L"R", &Survey()));
  if (frame == Frame::Ecef) SetTileSize(80);
}

void ReconstructionFixture::AddLocalSurveyAround(const Eigen::Vector3d& centre) {
  StartSurveyProject();
  test::SyntheticSurvey survey;
  survey.controlPointCount = 0;
  const RefPtr<core::Calibration> calibration = survey.Build();
  core::Similarity shift;
  // The shift's origin is the point that ends up at zero, so with the negated centre, what lay at
  // zero ends up at `centre`.
  shift.origin = -centre;
  calibration->Transform(shift);
  test::addSurveyBlock(*project_, *calibration);
  Survey().AddReconstruction(Reconstruction::Create(L"R", &Survey()));
}

void ReconstructionFixture::SetTileSize(double size) {
  // Starting from the present tiling keeps its other settings, such as the overlap.
  Tiling tiling = R().GetTiling();
  tiling.mode = TilingMode::PlanarGrid;
  tiling.tileSize = size;
  R().SetTiling(tiling);
}

std::set<int> ReconstructionFixture::StoredViews(const Tile& tile) const {
  core::CameraViews views;
  // A file that cannot be read fails the test here, so an empty set without a failure means a tile
  // stored without views.
  EXPECT_TRUE(
      readCameraViews(views, R().GetReconstructionPath() / toPath(tile.GetName()) / "camera.bin"));
  std::set<int> ids;
  for (const auto& view : views) ids.insert(view.id);
  return ids;
}

void ReconstructionFixture::ExpectLayoutIsRight() {
  const RefPtr<DivideTiling> tiling = R().GetDivideTiling();
  ASSERT_TRUE(tiling);
  // With no tiles the loop below would check nothing and pass.
  ASSERT_FALSE(R().GetTiles().IsEmpty());
  const core::SRSTransformation* outputFromEnu = R().GetOutputTransformation();
  for (const auto& tile : R().GetTiles()) {
    SCOPED_TRACE(concat(tile->GetName()));
    std::set<int> views;
    core::GraphCameras expected;
    for (const auto& track : tiling->GetTracks()) {
      // Overlap boxes are in output coordinates and tracks in those of the views, so the box test
      // needs the converted point and the visibility test the original one. Without a
      // transformation the two are the same.
      const Eigen::Array3d p =
          outputFromEnu ? outputFromEnu->Transform(track.position) : track.position;
      // Points on a face of the box count as inside.
      if ((p < tile->overlapBox.min.array() || p > tile->overlapBox.max.array()).any()) continue;
      std::set<int> seers;
      for (const auto& view : tiling->GetCameraViews()) {
        if (isPointVisible(view, track.position)) seers.insert(view.id);
      }
      views.insert(seers.begin(), seers.end());
      addSeenBy(seers, tiling->GetGraphCameras(), expected);
    }
    // A tile that no view sees should not have been listed at all.
    EXPECT_FALSE(views.empty());
    EXPECT_EQ(StoredViews(*tile), views);
    core::GraphCameras stored;
    ASSERT_TRUE(readGraphCameras(
        stored, R().GetReconstructionPath() / toPath(tile->GetName()) / "matchpairs.bin"));
    EXPECT_EQ(stored.viewPairs, expected.viewPairs);
    EXPECT_EQ(stored.extraViewPairs, expected.extraViewPairs);
    EXPECT_EQ(stored.viewTriplets, expected.viewTriplets);
  }
}

RefPtr<ReconstructionConstraint> squareConstraint(const Eigen::Vector3d& corner, double side,
                                                  double resolution) {
  using Step = Eigen::Vector3d;
  RefPtr<ReconstructionConstraint> constraint = new ReconstructionConstraint;
  constraint->resolution = resolution;
  // The ring names each corner once, without repeating the first to close it, and all four share
  // the height of `corner`.
  constraint->polygons.emplace_back().externalRing = {
      corner, corner + Step(side, 0, 0), corner + Step(side, side, 0), corner + Step(0, side, 0)};
  return constraint;
}

}  // namespace quiltmere::master
