/*
 * Checks the exchange between a block and core::Calibration in both directions, using a project
 * whose block A holds four photos. Outward, Convert fills the calibration that an adjustment
 * starts from; inward, WriteResult leaves a result on disk and UpdateCamerasFromResult takes it
 * into the block once the job counts as completed. The remaining tests cover what depends on that
 * state: whether the block is geographic, where its origin lies and which resolutions it spans.
 * Several tests save and reopen the project between steps, so that the values must come from the
 * stored documents and not from memory.
 */
#include "core/geodesy/SpatialReferenceManager.h"
#include "master/project/TiePoints.h"
#include "tests/master/project/ProjectFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::master {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using PositionMode = ATOptions::PositionMode;

// In metres. A point on the equator at height h lies at this radius plus h from the earth's
// centre, so expected earth-centred coordinates can be written down by hand.
constexpr double kEquatorRadius = 6378137;

class BlockCalibration : public ProjectFixture {
 protected:
  bool Convert(FocalLengthRule focalLength = FocalLengthRule::GuessWhenMissing,
               TrackSelection tracks = TrackSelection::All) {
    return Block().ConvertToCalibration(calibration_.get(), focalLength, tracks);
  }

  /// Four posed views with the IDs of the block's photos, around 45 N, 7 E.
  static RefPtr<core::Calibration> Adjusted() {
    test::SyntheticSurvey survey;
    survey.photosPerStrip = survey.strips = 2;
    survey.trackCount = 20;
    survey.controlPointCount = 0;
    survey.frame = test::SyntheticSurvey::Frame::Ecef;
    return survey.Build();
  }

  // Replays the end of a job on whatever result file is there now. The held result is dropped
  // first, because the tests rewrite the file behind the block's back, and the updated mark is
  // cleared, because a block whose cameras are already updated would not take the result again.
  bool CompleteJob() {
    Block().ForgetResult();
    Block().SetCompleted(true);
    Block().SetCameraUpdated(false);
    return Block().UpdateCamerasFromResult();
  }

  // Shared by successive Convert calls of a test, so each conversion must replace what the last
  // one left: the first test goes from four views to none.
  RefPtr<core::Calibration> calibration_ = core::Calibration::Create();
};

TEST_F(BlockCalibration, AReopenedBlockGivesItsCamerasWithGuessesForWhatIsUnknown) {
  PhotoOfA(1).SetPose({0, core::Pose()});
  SaveAndReopen();
  ASSERT_TRUE(Convert());
  ASSERT_EQ(calibration_->views.size(), 4u);
  EXPECT_EQ(calibration_->views[1].imagePath, L"photos/1.jpg");
  EXPECT_TRUE(calibration_->views[1].HasValidPose());
  EXPECT_FALSE(calibration_->views[2].HasValidPose());
  // Nothing has set a focal length, so it is guessed as 1.388 * 4000 = 5552 pixels. The centre is
  // counted from pixel centres: (4000 - 1) / 2 = 1999.5 and (3000 - 1) / 2 = 1499.5.
  EXPECT_THAT(calibration_->intrinsicGroups[0].intrinsic->GetParams(),
              ElementsAre(1.388 * 4000, 1999.5, 1499.5, 1, 0, 0, 0, 0, 0, 0));

  // Without a guess the group gives no views, which still counts as success. For a fisheye group
  // the guess itself is refused, and that is a failure with a logged error.
  ASSERT_TRUE(Convert(FocalLengthRule::Required));
  EXPECT_TRUE(calibration_->views.empty());
  Group().SetCameraType(CameraType::Fisheye);
  EXPECT_FALSE(Convert());
  EXPECT_THAT(log_.Text(), HasSubstr("[ERROR]"));
}

TEST_F(BlockCalibration, PriorsAreEarthCentredOnlyInAGeographicBlock) {
  PoseMetaData meta;
  meta.srsId = core::SpatialReferenceManager::Instance()->GetWGS84()->GetKey();
  // Longitude 90, latitude 0, height 100. In a local block these numbers pass through untouched;
  // in a geographic one they become (0, radius + 100, 0). The pitch of -90 points the camera
  // straight down, which at that place is the direction -Y, hence the -1 expected in the matrix.
  meta.center = Eigen::Vector3d(90, 0, 100);
  meta.ypr = Eigen::Vector3d(0, -90, 0);
  PhotoOfA(0).SetPoseMeta(meta);
  ASSERT_TRUE(Convert());
  EXPECT_FALSE(calibration_->geographic);
  EXPECT_EQ(calibration_->views[0].pose->extraVector, *meta.center);

  Block().SetPositioningType(PositioningType::Geographic);
  ASSERT_TRUE(Convert());
  const core::ViewPose& pose = *calibration_->views[0].pose;
  EXPECT_LT((pose.extraVector - Eigen::Vector3d(0, kEquatorRadius + 100, 0)).norm(), 1e-6);
  EXPECT_NEAR(pose.extraMatrix(2, 1), -1, 1e-6) << "the camera looks at the earth's centre";
}

TEST_F(BlockCalibration, OnlyPointsThatCanServeTheAdjustmentAreHandedOver) {
  const auto wgs84 = core::SpatialReferenceManager::Instance()->GetWGS84()->GetKey();
  addControlPoint(Block(), L"two views", "EPSG:4326", {7, 45, 0}, {0, 1, 99});
  // When a point has both a text and a key for its system, the text wins: this one comes out as
  // EPSG:32632 although its key says WGS84. The key counts only where the text is empty. The point
  // before is dropped, since photo 99 does not exist and two views are too few.
  addControlPoint(Block(), L"text", "EPSG:32632", {5e5, 5e6, 0}, {0, 1, 2}).SetSRSId(wgs84);
  addControlPoint(Block(), L"key", "", {7, 45, 0}, {0, 1, 2}).SetSRSId(wgs84);
  for (int id = 0; id < 3; ++id) PhotoOfA(id).SetPose({0, core::Pose()});
  Tree tiePoints;
  // Photo 3 is the one without a pose, so the second tie point keeps only two posed views and is
  // left out. The one ending in photo 2 remains.
  for (const int lastPhoto : {2, 3}) {
    TiePoint point;
    point.SetMeasurements({{0, {1, 2}}, {1, {3, 4}}, {lastPhoto, {5, 6}}});
    writeTiePoint(addChild(tiePoints, "TiePoint"), point);
  }
  readTiePoints(tiePoints, *Block().GetTiePoints());
  core::CalibrationPoint unflagged = trackIn({1, 2});
  unflagged.flags[core::CalibrationPoint::kUsed] = 0;
  Block().SetTracks({{unflagged, trackIn({0, 1})}});

  ASSERT_TRUE(Convert());
  EXPECT_EQ(calibration_->tracks.size(), 2u);
  ASSERT_TRUE(Convert(FocalLengthRule::GuessWhenMissing, TrackSelection::OnlyFlagged));
  ASSERT_EQ(calibration_->tracks.size(), 1u);
  EXPECT_TRUE(calibration_->tracks[0].IsUsed());
  ASSERT_EQ(calibration_->controlTracks.size(), 1u);
  EXPECT_EQ(calibration_->controlTracks[0].measurements.back().viewId, 2);
  ASSERT_EQ(calibration_->controlPoints.size(), 2u);
  EXPECT_EQ(calibration_->controlPoints[0].srsDefinition, "EPSG:32632");
  EXPECT_EQ(calibration_->controlPoints[1].srsDefinition, "WGS84");
}

TEST_F(BlockCalibration, NewTracksJoinTheStoredPairsEvenAfterAFailedWrite) {
  const auto result = Adjusted();
  WriteResult(*result);
  Block().SetTracks(AeroTriangulation::Tracks(5000, trackIn({0, 1})));
  {
    // Large enough for the block's document but not for 5000 tracks, so the save fails only at the
    // tracks. They must stay pending, and the next save must write them without losing the pairs
    // already stored.
    const test::FileSizeLimit roomForTheDocumentOnly(50'000);
    EXPECT_EQ(Block().Save().code, 4);
  }
  SaveAndReopen();
  EXPECT_EQ(Block().GetTracks()->size(), 5000u);
  EXPECT_EQ(*Block().GetMatchPairs(), result->viewPairs);
}

TEST_F(BlockCalibration, ACompletedJobMovesTheResultIntoTheBlockOnce) {
  const auto result = Adjusted();
  // The adjustment could not place photo 0. Its pose, set below, must therefore go, the photo
  // moves to the end of its group and its ID is listed as unused.
  result->views[0].pose.reset();
  result->views[2].medianDepth = 100;
  result->tracks.push_back(trackIn({0, 99}));
  WriteResult(*result);
  PhotoOfA(0).SetPose({0, core::Pose()});
  ASSERT_TRUE(Block().UpdateCamerasFromResult());
  EXPECT_FALSE(PhotoOfA(1).HasRotation()) << "the job has not completed";

  ASSERT_TRUE(CompleteJob());
  EXPECT_THAT(log_.Text(), HasSubstr("Has Photo not found"));
  ASSERT_TRUE(project_->Save().Succeeded());
  Reopen();
  EXPECT_TRUE(Block().IsCameraUpdated());
  EXPECT_EQ(Group().GetPhotos().back()->GetID(), 0);
  EXPECT_THAT(Block().GetUnusedIds(), ElementsAre(0));
  ASSERT_TRUE(Convert());
  EXPECT_EQ(calibration_->intrinsicGroups[0].intrinsic->GetParams(),
            result->intrinsicGroups[0].intrinsic->GetParams());
  EXPECT_EQ(calibration_->views[2].pose->pose.rotation, result->views[2].pose->pose.rotation);
  EXPECT_EQ(calibration_->views[2].pose->pose.origin, result->views[2].pose->pose.origin);
  EXPECT_EQ(calibration_->views[2].medianDepth, 100);
  // The result held 21 tracks; the one that refers to photo 99 is dropped.
  EXPECT_EQ(Block().GetTracks()->size(), 20u);
}

TEST_F(BlockCalibration, AnUnreadableResultFailsUntilItCanBeRead) {
  test::writeBytes(resultFile_, "damaged");
  EXPECT_FALSE(CompleteJob());
  EXPECT_FALSE(Block().GetTracks());
  EXPECT_FALSE(Convert());
  EXPECT_TRUE(calibration_->views.empty());
  WriteResult(*Adjusted());
  // No CompleteJob here: the failed attempt must neither have marked the cameras as updated nor
  // have kept the damaged result, so a plain retry succeeds.
  EXPECT_TRUE(Block().UpdateCamerasFromResult());
  EXPECT_TRUE(PhotoOfA(0).HasRotation());
}

TEST_F(BlockCalibration, EachControlPointIsEstimatedInItsOwnSystem) {
  Block().SetPositioningType(PositioningType::Geographic);
  const auto result = Adjusted();
  for (const wchar_t* name : {L"degrees", L"metres", L"stranger"}) {
    core::CalibrationControlPoint& point = result->controlPoints.emplace_back();
    point.name = name;
    point.position = {kEquatorRadius + 10, 0, 0};
    point.verticalPrecision = 0.5;
  }
  WriteResult(*result);
  const ControlPoint& degrees = addControlPoint(Block(), L"degrees", "EPSG:4326", {0, 0, 9});
  const ControlPoint& metres = addControlPoint(Block(), L"metres", "EPSG:4978", {6e6, 0, 0});
  ASSERT_TRUE(CompleteJob());
  // The result is earth-centred, and (radius + 10, 0, 0) is longitude 0, latitude 0, height 10 in
  // EPSG:4326. EPSG:4978 is itself earth-centred, so there the x value stays as it is. The name
  // that matches no point of the block is passed over.
  EXPECT_LT((degrees.GetEstimatePosition() - Eigen::Vector3d(0, 0, 10)).norm(), 1e-6);
  EXPECT_EQ(metres.GetEstimatePosition().x(), kEquatorRadius + 10);
  EXPECT_EQ(metres.GetVerticalPrecision(), 0.5);
}

TEST_F(BlockCalibration, ThePositioningFollowsHowTheBlockWasAdjusted) {
  WriteResult(*Adjusted());
  ControlPoint& point = addControlPoint(Block(), L"P1", "", {0, 0, 0});
  // In these rows the GPS modes leave the block as it was, the control point modes follow the
  // system of the point, and the vertical mode makes the block local whatever the point says.
  const struct {
    PositionMode mode;
    const char* pointSystem;
    bool geographicBefore, geographicAfter;
  } cases[] = {{PositionMode::Vertical, "EPSG:4326", true, false},
               {PositionMode::RigidFromGPS, "EPSG:4326", false, false},
               {PositionMode::AdjustFromGPS, "UnKnown", true, true},
               {PositionMode::AdjustFromControlPoint, "UnKnown", true, false},
               {PositionMode::RigidFromControlPoint, "EPSG:4326", false, true}};
  for (const auto& c : cases) {
    Block().SetPositioningType(c.geographicBefore ? PositioningType::Geographic
                                                  : PositioningType::Local);
    Block().GetATOptions()->SetPositionMode(c.mode);
    point.SetSRSWKT(c.pointSystem);
    ASSERT_TRUE(CompleteJob());
    EXPECT_EQ(Block().IsGeographic(), c.geographicAfter) << concat(c.mode);
  }
  // With the poses gone and the control point at 0, 0, an origin of 45, 7 can only be the one kept
  // from the adjusted cameras.
  Block().GetPhotoGroups()->ClearPhotoPoses();
  Eigen::Vector2d origin;
  ASSERT_TRUE(Block().GetENUOrigin(origin));
  EXPECT_EQ(origin, Eigen::Vector2d(45, 7));
}

TEST_F(BlockCalibration, TheOriginComesFromCloudsThenCamerasThenFullControlPoints) {
  Eigen::Vector2d origin;
  addControlPoint(Block(), L"height", "EPSG:4326", {0, 0, 0})
      .SetCategory(ControlPoint::Category::Vertical);
  EXPECT_FALSE(Block().GetENUOrigin(origin));
  addControlPoint(Block(), L"full", "EPSG:4326", {-70.123456, -33.5, 0});
  SaveAndReopen();
  ASSERT_TRUE(Block().GetENUOrigin(origin));
  // Control points are given as longitude, latitude, but the origin is latitude first. The
  // longitude -70.123456 comes back rounded to five decimals.
  EXPECT_EQ(origin, Eigen::Vector2d(-33.5, -70.12346));

  Reopen();
  // On the +Y axis, which is latitude 0, longitude 90. The two photos added below sit opposite, on
  // -Y, so counting either of them would shift the origin.
  PhotoOfA(0).SetPose({0, core::Pose{Eigen::Matrix3d::Identity(), {0, kEquatorRadius, 0}}});
  // Only the views of a calibration count: not a second photo with the same id, nor one in a
  // group without an image size.
  for (const bool sized : {true, false}) {
    const RefPtr<PhotoGroup> other = PhotoGroup::Create(nullptr, CameraType::Perspective);
    if (sized) other->SetImageSize(Eigen::Vector2i(600, 400));
    Photo* photo = Photo::Create(L"other.jpg", sized ? 0 : 1000, Photo::Metadata::Skip);
    other->AddPhoto(photo);
    photo->SetPose({0, core::Pose{Eigen::Matrix3d::Identity(), {0, -kEquatorRadius, 0}}});
    Block().GetPhotoGroups()->AddPhotoGroup(other.get());
  }
  ASSERT_TRUE(Block().GetENUOrigin(origin));
  EXPECT_EQ(origin, Eigen::Vector2d(0, 90));

  for (const char* system : {"", "ENU:22.5,114.1"}) addCloud(*project_->GetPointClouds(), system);
  Block().SetPointClouds(project_->GetPointClouds());
  ASSERT_TRUE(Block().GetENUOrigin(origin));
  EXPECT_EQ(origin, Eigen::Vector2d(22.5, 114.1));
}

TEST_F(BlockCalibration, PhotosAndCloudsBothCountTowardsTheResolution) {
  const auto range = [&] {
    // Starting from 1.0 shows that a range without data is actively cleared, which the -1 then
    // stands for.
    boost::optional<double> minimum = 1.0, median = 1.0, maximum = 1.0;
    Block().GetResolutionRange(minimum, median, maximum);
    return std::vector{minimum.value_or(-1), median.value_or(-1), maximum.value_or(-1)};
  };
  EXPECT_THAT(range(), ElementsAre(-1, -1, -1));
  Group().SetFocalLengthPixel(100);
  for (int id = 0; id < 4; ++id) {
    PhotoOfA(id).SetPose({0, core::Pose()});
    PhotoOfA(id).SetDepths(0, 100 * (id + 1), 0);
  }
  // Depth over focal length gives 100 / 100 = 1, then 2, 3 and 4. With an even count the median is
  // the upper of the middle two, so 3 and not 2.5.
  EXPECT_THAT(range(), ElementsAre(1, 3, 4));
  for (const double spacing : {0.5, 1.0}) addCloud(*project_->GetPointClouds(), "", spacing);
  Block().SetPointClouds(project_->GetPointClouds());
  // The spacings join the photos' values as 0.5, 1, 1, 2, 3, 4, whose upper middle is 2. The
  // minimum is half the finer spacing, and without photos the maximum is twice the coarser one.
  EXPECT_THAT(range(), ElementsAre(0.25, 2, 4));
  Block().GetPhotoGroups()->RemovePhotoGroup(L"camera");
  EXPECT_THAT(range(), ElementsAre(0.25, 1, 2));
}

TEST_F(BlockCalibration, GeoreferencedCloudsMakeABlockWithoutPhotosGeographic) {
  project_->GetPhotoGroups()->RemovePhotoGroup(L"camera");
  addCloud(*project_->GetPointClouds(), "Local");
  EXPECT_FALSE(project_->CreateAT(L"local")->IsGeographic());
  addCloud(*project_->GetPointClouds(), "EPSG:4326");
  EXPECT_TRUE(project_->CreateAT(L"placed")->IsGeographic());
  // One georeferenced cloud was enough when a block was created, but handing the same clouds to an
  // existing block leaves its positioning alone.
  Block().SetPointClouds(project_->GetPointClouds());
  EXPECT_FALSE(Block().IsGeographic());
}

}  // namespace
}  // namespace quiltmere::master
