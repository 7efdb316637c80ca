/*
 * Checks what a photo takes from its file, how it turns recorded angles into a prior rotation in
 * earth-centred axes, and how it is saved and read again. The sample tests compare real pictures
 * with known facts and are skipped when the samples are absent; the others write small files or
 * fill the metadata by hand. The rows of a rotation are the camera's axes, so the third row is the
 * line of sight in all these checks.
 */
#include <exiv2/properties.hpp>
#include <gtest/gtest.h>

#include "core/geodesy/Angles.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/image/ImageFile.h"
#include "foundation/platform/FileSystem.h"
#include "master/photo/PhotoGroup.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/Project.h"
#include "tests/core/geodesy/Near.h"
#include "tests/master/photo/PhotoFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/Samples.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;
using test::isNear;

// Rows in east, north, up: the picture's x axis points east, its y axis south and the line of
// sight down.
const Matrix3d kLookingDown = Vector3d(1, -1, -1).asDiagonal();
/// Where the equator meets the prime meridian: east is Y, north is Z and up is X.
const Matrix3d kEnuFromEcef{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};

// Skip keeps the file from being read, so the path need not exist.
RefPtr<Photo> blankPhoto() { return Photo::Create(L"a/b.jpg", 7, Photo::Metadata::Skip); }
RefPtr<Photo> photoOf(const Path& file) {
  return Photo::Create(toWide(file), Photo::kNoId, Photo::Metadata::Read);
}

// Longitude 0, latitude 0 and 100 m up, with a pitch of -90 degrees from the horizon. In local
// axes this gives kLookingDown, and in earth-centred axes kLookingDown * kEnuFromEcef.
PoseMetaData nadirOnTheEquator() {
  PoseMetaData meta;
  meta.srsId = core::SpatialReferenceManager::Instance()->GetWGS84()->GetKey();
  meta.center = Vector3d(0, 0, 100);
  meta.ypr = Vector3d(0, -90, 0);
  return meta;
}

TEST(SampleDronePhotos, GiveTheirKnownPositionsAndAngles) {
  SKIP_WITHOUT_SAMPLES();
  // From the samples' expected.json. The senseFly counts its pitch from straight down.
  const struct {
    // Centres are longitude, latitude and altitude. The senseFly pitch of 2.25634 is turned into
    // one from the horizon, about -87.74.
    const char* name;
    int width;
    Vector3d center, ypr;
  } cases[] = {
      {"dji_phantom4.jpg", 274, {-1.87766238888889, 55.2613328055556, 289.405}, {51.7, -89.9, 0}},
      {"dji_fc6520.jpg", 1320, {153.009581972222, -25.9254462777778, -42.8}, {91.9, 0, -1.4}},
      {"hasselblad_l1d.jpg", 100, {10.1913155, 47.3541840277778, 1252}, {-127.1, 1, 0}},
      {"sensefly.jpg",
       1368,
       {-96.8485161944444, 30.4917275, 235.464},
       {19.5534, 2.25634 - 90, 10.2135}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Another folder of samples need not hold these.
    if (!isFile(test::samplesFolder() / "photos" / c.name)) continue;
    const auto photo = photoOf(test::samplesFolder() / "photos" / c.name);
    ASSERT_TRUE(photo && photo->GetPoseMeta());
    EXPECT_EQ(photo->GetWidth(), c.width);
    EXPECT_EQ(photo->GetPoseMetaSRS().value().definition, "EPSG:4326");
    EXPECT_TRUE(isNear(photo->GetPoseMeta()->center.value(), c.center, 1e-7));
    EXPECT_TRUE(isNear(photo->GetPoseMeta()->ypr.value(), c.ypr, 1e-4));

    // The line of sight rises above the local horizon by the pitch.
    const double longitude = core::toRadians(c.center.x());
    const double latitude = core::toRadians(c.center.y());
    const Vector3d up(std::cos(latitude) * std::cos(longitude),
                      std::cos(latitude) * std::sin(longitude), std::sin(latitude));
    // For a pitch of -89.9 the product is about -0.9999985, and for a level view it is 0. Yaw does
    // not affect it, so a mistake in the pitch cannot hide behind one in the heading.
    EXPECT_NEAR(photo->GetPriorRotationECEF().value().row(2).dot(up),
                std::sin(core::toRadians(c.ypr[1])), 1e-4);
  }
}

TEST(SamplePhotos, GiveTheirRecordsTheSizeOfASensorPixel) {
  SKIP_WITHOUT_SAMPLES();
  test::forEachSample("photos/", [](const Path& file, const test::Facts& facts) {
    // Samples without this fact are passed over. The returns and the ASSERT leave only this call,
    // not the whole test.
    const auto pixelSize = test::pixelSizeAt(facts);
    // Raw and other pictures that no reader here takes have no photo.
    if (!pixelSize || imageTypeFromExtension(file) == ImageType::None) return;
    const auto photo = photoOf(file);
    ASSERT_TRUE(photo && photo->GetExif().pixelSize);
    EXPECT_NEAR(photo->GetExif().pixelSize->x(), *pixelSize, 1e-9);
  });
}

TEST(SamplePhotos, GiveADroneGroupTheCalibrationOfItsScaledPictures) {
  SKIP_WITHOUT_SAMPLES();
  test::forEachSample("photos/", [](const Path& file, const test::Facts& facts) {
    const auto focal35mm = test::numberAt(facts, "/focal_length_35mm");
    const std::vector<double> dewarp = test::dewarpNumbersAt(facts);
    // Only pictures with both a calibration and a 35 mm focal length can be judged.
    if (dewarp.empty() || !focal35mm) return;
    const RefPtr<Project> project = Project::Create();
    boost::optional<CameraModel> match;
    ASSERT_TRUE(project->GetPhotoGroups()->AddPhotoFile(file, match, file.parent_path()));
    const RefPtr<PhotoGroup> group = project->GetPhotoGroups()->GetGroups().at(0);

    // A picture whose calibration cannot be scaled keeps the focal length of its EXIF data.
    const Eigen::Vector2i pictureSize = group->GetImageSize().value();
    // A missing focal length is taken as 0, so that it fails the check instead of throwing.
    EXPECT_TRUE(test::isThirtyFiveMillimetreEquivalent(
        group->GetFocalLength().value_or(0), pictureSize.x(), pictureSize.y(), *focal35mm))
        << group->GetFocalLength().value_or(0);
    const auto width = test::numberAt(facts, "/width");
    const auto height = test::numberAt(facts, "/height");
    const auto centreX = test::numberAt(facts, "/xmp/XMP-drone-dji:CalibratedOpticalCenterX");
    const auto centreY = test::numberAt(facts, "/xmp/XMP-drone-dji:CalibratedOpticalCenterY");
    // The optical centre lies about the middle of the calibrated frame, so its x / y is that
    // frame's aspect: 2736 / 1824 = 1.5. A 16:9 picture differs from this by about 19 percent and
    // is left out, since its calibration cannot simply be scaled.
    if (width && height && centreX && centreY &&
        std::abs(*width / *height / (*centreX / *centreY) - 1) < 0.01) {
      // The fifth number of the calibration is K1.
      EXPECT_DOUBLE_EQ(group->GetDistortion().value()[0], dewarp.at(4));
    }
    const Eigen::Vector2d centre = group->GetPrincipalPoint().value();
    const Eigen::Vector2i size = group->GetImageSize().value();
    // The principal point must lie strictly inside the picture, which catches a centre left in the
    // pixels of the full sensor.
    EXPECT_TRUE((centre.array() > 0).all() && (centre.array() < size.cast<double>().array()).all())
        << centre.transpose();
  });
}

TEST(Photo, TakesOnlyUsableTagsFromItsFile) {
  const test::TempFolder folder;
  // The file itself is 16 by 8 pixels, which disagrees with the 4000 by 3000 recorded here.
  test::writePhotoFile(folder / "a.jpg", {{"Image.Orientation", "6"},
                                          {"Photo.PixelXDimension", "4000"},
                                          {"Photo.PixelYDimension", "3000"},
                                          {"Photo.FocalLength", "0/1"},
                                          {"GPSInfo.GPSLatitude", "47/1 30/1 0/1"},
                                          {"GPSInfo.GPSLongitude", "8/1 0/1 0/1"}});
  const auto photo = photoOf(folder / "a.jpg");
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->GetPhotoName(), L"a.jpg");
  // The picture, turned upright, belies the recorded size.
  EXPECT_EQ(photo->GetExif().imageSize.value(), Eigen::Vector2i(8, 16));
  // 47 degrees and 30 minutes make 47.5.
  EXPECT_EQ(photo->GetExif().latitude.value(), 47.5);
  // A focal length of 0/1 counts as none.
  EXPECT_FALSE(photo->GetExif().focalLength);
  // The file has a latitude and a longitude but no altitude, and a position needs all three.
  EXPECT_FALSE(photo->GetPoseMeta());
  EXPECT_FALSE(photoOf(folder / "missing.jpg"));
}

TEST(Photo, TakesNoPositionFromACameraWithoutAFixOrOffTheEarth) {
  const test::TempFolder folder;
  // Zeros in all three values mean no fix, but an altitude of 0 is kept beside a real longitude.
  // An altitude of 100000.1 m is dropped alone, while a position off the globe takes its altitude
  // with it. 89 degrees and 75 minutes are 90.25, which is past the pole, whereas exactly 90 and
  // 180 are still accepted. A warning is expected just where something is dropped.
  const struct {
    const char* latitude;
    const char* longitude;
    const char* altitude;
    bool placed;
    std::optional<double> altitudeKept;
    bool warned;
  } cases[] = {
      {"0/1 0/1 0/1", "0/1 0/1 0/1", "0/1", false, {}, true},
      {"0/1 0/1 0/1", "8/1 0/1 0/1", "0/1", true, 0.0, false},
      {"47/1 30/1 0/1", "8/1 0/1 0/1", "117991907/1", true, {}, true},
      {"47/1 30/1 0/1", "8/1 0/1 0/1", "1000001/10", true, {}, true},
      {"47/1 30/1 0/1", "8/1 0/1 0/1", "43875/100", true, 438.75, false},
      {"95/1 0/1 0/1", "8/1 0/1 0/1", "100/1", false, {}, true},
      {"89/1 75/1 0/1", "8/1 0/1 0/1", "100/1", false, {}, true},
      {"47/1 30/1 0/1", "200/1 0/1 0/1", "100/1", false, {}, true},
      {"90/1 0/1 0/1", "180/1 0/1 0/1", "100/1", true, 100.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(concat(c.latitude, ", ", c.longitude, ", ", c.altitude));
    test::writePhotoFile(folder / "a.jpg", {{"GPSInfo.GPSLatitude", c.latitude},
                                            {"GPSInfo.GPSLongitude", c.longitude},
                                            {"GPSInfo.GPSAltitude", c.altitude}});
    // Started before the photo is read, since the warnings come from reading, and renewed for each
    // case so that none carries over.
    test::LogCapture log;
    const auto photo = photoOf(folder / "a.jpg");
    ASSERT_TRUE(photo);
    const ExifInfo& exif = photo->GetExif();
    EXPECT_EQ(exif.latitude.has_value(), c.placed);
    EXPECT_EQ(exif.longitude.has_value(), c.placed);
    EXPECT_EQ(exif.altitude,
              c.altitudeKept ? boost::optional<double>(*c.altitudeKept) : boost::none);
    // Latitude and longitude without a usable altitude stay in the EXIF record but give no pose.
    EXPECT_EQ(photo->GetPoseMeta().has_value(), c.placed && c.altitudeKept);
    EXPECT_EQ(log.Text().find("[WARNING]") != std::string::npos, c.warned) << log.Text();
  }
}

// Mapping cameras of several makers write the Camera namespace, whose pitch counts from straight
// down: their priors look at the ground, off the vertical by the pitch written.
TEST(Photo, AMappingCamerasPriorLooksDownByItsPitchFromNadir) {
  const test::TempFolder folder;
  const struct {
    const char* make;
    const char* model;
    double pitchFromNadir;
  } cases[] = {
      {"Parrot", "Sequoia", 13.24},
      {"MicaSense", "RedEdge-M", 19.23},
      {"Canon", "Canon PowerShot S110", 2.36},
  };
  // The helper that writes the file registers only the drone namespace, so this prefix has to be
  // known before it is called.
  Exiv2::XmpProperties::registerNs("http://example.com/camera/", "Camera");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    test::writePhotoFile(folder / "a.jpg", {{"Image.Make", c.make},
                                            {"Image.Model", c.model},
                                            {"GPSInfo.GPSLatitude", "46/1 31/1 12/1"},
                                            {"GPSInfo.GPSLongitude", "6/1 37/1 48/1"},
                                            {"GPSInfo.GPSAltitude", "52312/100"},
                                            {"Xmp.Camera.Yaw", "37.5"},
                                            {"Xmp.Camera.Pitch", concat(c.pitchFromNadir)},
                                            {"Xmp.Camera.Roll", "0.4"}});
    const auto photo = photoOf(folder / "a.jpg");
    ASSERT_TRUE(photo && photo->GetPriorRotationECEF());
    // The same position as in the tags: 6 degrees, 37 minutes, 48 seconds is 6.63, and 46 degrees,
    // 31 minutes, 12 seconds is 46.52.
    const double longitude = core::toRadians(6 + 37 / 60.0 + 48 / 3600.0);
    const double latitude = core::toRadians(46 + 31 / 60.0 + 12 / 3600.0);
    const Vector3d up(std::cos(latitude) * std::cos(longitude),
                      std::cos(latitude) * std::sin(longitude), std::sin(latitude));
    // The line of sight is the camera's third axis.
    const double fromNadir =
        core::toDegrees(std::acos(-photo->GetPriorRotationECEF().value().row(2).dot(up)));
    // If a pitch of 13.24 were counted from the horizon, the angle found here would be 103.24. The
    // tolerance leaves room for the roll: even a sideways tilt of 0.4 would turn 2.36 only into
    // about 2.39.
    EXPECT_NEAR(fromNadir, c.pitchFromNadir, 0.05);
  }
}

TEST(PoseMetaData, PrefersItsRotationsInAFixedOrder) {
  PoseMetaData meta = nadirOnTheEquator();
  EXPECT_TRUE(isNear(meta.GetRotation().value(), kLookingDown, 1e-15));

  // Swaps the horizontal axes, which is what a kappa of 90 degrees gives.
  const Matrix3d quarterTurn{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  meta.opk = Vector3d(0, 0, 90);
  // Yaw, pitch and roll win over opk when GetRotation has both.
  EXPECT_TRUE(isNear(meta.GetRotation().value(), kLookingDown, 1e-15));
  // A matrix of NaN must not be used although it is set. The earth-centred rotation then follows
  // opk, not yaw, pitch and roll.
  meta.rotation = Matrix3d::Constant(std::nan(""));
  EXPECT_TRUE(isNear(meta.GetRotationECEF({}).value(), quarterTurn * kEnuFromEcef, 1e-6));

  PoseMetaData radians;
  // Type 0 means radians, so pi / 2 is the same quarter turn as the 90 above.
  radians.angleType = 0;
  radians.attitude = Vector3d(core::kPi / 2, 0, 0);
  // An attitude turns the other way than opk, hence the transpose. Once opk is set as well, it is
  // preferred.
  EXPECT_TRUE(isNear(radians.GetRotation().value(), quarterTurn.transpose(), 1e-15));
  radians.opk = Vector3d(0, 0, core::kPi / 2);
  EXPECT_TRUE(isNear(radians.GetRotation().value(), quarterTurn, 1e-15));
  // There is a rotation but no position, and without one the local axes cannot be placed on the
  // earth.
  EXPECT_FALSE(radians.GetRotationECEF({}));
}

TEST(Photo, HasAPriorRotationInTheAxesOfItsGroup) {
  const auto photo = blankPhoto();
  photo->SetPoseMeta(nadirOnTheEquator());
  RefPtr<PhotoGroup> group = PhotoGroup::Create(nullptr, CameraType::Perspective);
  group->AddPhoto(photo.get());
  // The matrix of XRightYUp is diag(1, -1, -1), the same as kLookingDown. Their product is the
  // identity, so only kEnuFromEcef remains.
  group->SetImageOrientation(ImageOrientation::XRightYUp);
  EXPECT_TRUE(isNear(photo->GetPriorRotationECEF().value(), kEnuFromEcef, 1e-6));
  // This was the last reference: a photo does not keep its group alive. Without a group the
  // rotation stays in the default axes.
  group.reset();
  EXPECT_TRUE(isNear(photo->GetPriorRotationECEF().value(), kLookingDown * kEnuFromEcef, 1e-6));

  // All three copies are taken before anything is cleared, so each one lacks just one thing: its
  // centre, a registered reference system or its angles.
  PoseMetaData unplaced = nadirOnTheEquator(), unregistered = unplaced, unturned = unplaced;
  unplaced.center.reset();
  unregistered.srsId = 12345;
  unturned.ypr.reset();
  for (const auto& meta : {unplaced, unregistered, unturned})
    EXPECT_FALSE(meta.GetRotationECEF({}));
}

TEST(Photo, HasAResolutionOnceItIsAdjusted) {
  const auto photo = blankPhoto();
  const RefPtr<PhotoGroup> group = PhotoGroup::Create(nullptr, CameraType::Perspective);
  group->AddPhoto(photo.get());
  group->SetFocalLength(4000.0);
  photo->SetDepths(90, 100, 120);
  // A pose whose rotation is all zeros does not count as adjusted.
  photo->SetPose({0, core::Pose(Matrix3d::Zero(), Vector3d::Zero())});
  EXPECT_FALSE(photo->GetResolution());
  photo->SetPose({0, core::Pose()});
  // The median depth over the focal length: 100 / 4000 = 0.025. The near depth would give 0.0225.
  EXPECT_EQ(photo->GetResolution().value(), 0.025);
  // A focal length of 0 gives no resolution rather than an infinite one.
  group->SetFocalLength(0.0);
  EXPECT_FALSE(photo->GetResolution());
}

TEST(PhotoDocument, KeepsThePhotoAndCarriesTheEarlierPoseForm) {
  const auto photo = blankPhoto();
  photo->SetImageSize(60, 40);
  photo->SetDepths(1, 2, 3);
  photo->SetComponent(4);
  photo->SetPose({0, core::Pose(kEnuFromEcef, Vector3d(0.1, 0.2, 0.3))});
  photo->SetPoseMeta(nadirOnTheEquator());
  // The size here, 6 by 4, differs from the photo's 60 by 40 so that mixing them up would show.
  // The last member is left unset and gets no element.
  photo->SetExif({std::string("Acme"),
                  std::string("One"),
                  Eigen::Vector2i(6, 4),
                  Eigen::Vector2d(0.1, 0.2),
                  9.0,
                  24.0,
                  47.0,
                  8.0,
                  400.0,
                  Vector3d(1, 2, 3),
                  {}});
  Tree node;
  // Writes a clone, so a member that cloning forgot would be missing below.
  writePhoto(node, *RefPtr<Photo>(photo->Clone()));
  EXPECT_EQ(test::keysOf(node),
            "ID ImageFile ImageName ImageWidth ImageHeight Exif NearDepth MedianDepth FarDepth "
            "Pose PoseMetaData Component PoseMeta");
  EXPECT_EQ(test::keysOf(node.get_child("Exif")),
            "CameraMaker CameraModel ImageWidth ImageHeight PixelWidth PixelHeight Latitude "
            "Longitude Altitude FocalLength FocalLength35mm Yaw Pitch Roll");
  // The pose is stored by row and column: r01 is the 1 in the first row of kEnuFromEcef.
  EXPECT_EQ(node.get<double>("Pose.Rotation.r01"), 1);
  // The earlier form stores the rotation in earth-centred axes. The third row of kLookingDown *
  // kEnuFromEcef is (-1, 0, 0).
  EXPECT_NEAR(node.get<double>("PoseMeta.Rotation.r20"), -1, 1e-6);

  // Starts without a path or an ID, so all that is written again must have come from the document.
  const RefPtr<Photo> read = Photo::Create({}, Photo::kNoId, Photo::Metadata::Skip);
  readPhoto(node, *read);
  Tree again;
  writePhoto(again, *read);
  EXPECT_TRUE(again == node);

  // With the newer element gone, the reader falls back to PoseMeta and turns its rotation back
  // into local axes. It arrives as a matrix, no longer as angles.
  node.erase("PoseMetaData");
  readPhoto(node, *read);
  EXPECT_TRUE(isNear(read->GetPoseMeta().value().rotation.value(), kLookingDown, 1e-6));
  // The earlier form needs its centre for that. Reading into the same photo also clears the pose
  // metadata from the previous read instead of leaving it.
  node.get_child("PoseMeta").erase("Center");
  readPhoto(node, *read);
  EXPECT_FALSE(read->GetPoseMeta());
}

}  // namespace
}  // namespace quiltmere::master
