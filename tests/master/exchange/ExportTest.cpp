/*
 * Exports a small synthetic survey and checks the written document in two ways: by projecting its
 * tie points with nothing but the numbers in the XML, and by importing it into a new project and
 * comparing the result with the source. The Export fixture builds the survey block anew for each
 * test; a test changes options or source, calls write() or exported(), and then reads the tree or
 * the imported block. Tests that import call startProject() first, which replaces project but
 * leaves source in place. The rest covers failed exports, groups exported without a block, the
 * table of orientations and undistorted picture copies.
 */
#include <Eigen/Geometry>

#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/image/ImageFile.h"
#include "foundation/image/RgbImage.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/TreeVectors.h"
#include "master/photo/ImageOrientation.h"
#include "tests/master/exchange/ExchangeFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SurveyProject.h"

namespace quiltmere::master {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector2d;
using Eigen::Vector3d;
using quiltmereSDK::ImageOrientation;
using testing::HasSubstr;

// get_child finds just the first child of a name, so repeated elements are collected here. The
// pointers lead into node, which must outlive the list.
std::vector<const Tree*> children(const Tree& node, const std::string& name) {
  std::vector<const Tree*> found;
  for (const auto& [key, child] : node) {
    if (key == name) found.push_back(&child);
  }
  return found;
}

Vector3d vectorAt(const Tree& node, const char* key) {
  const Tree& child = node.get_child(key);
  return {child.get<double>("x"), child.get<double>("y"), child.get<double>("z")};
}

/// The format's own camera model, from nothing but the document's values.
Vector2d projectByDocument(const Tree& group, const Tree& pose, const Vector3d& point) {
  Matrix3d rotation;
  for (int i = 0; i < 9; ++i)
    rotation(i / 3, i % 3) = pose.get<double>(concat("Rotation.M_", i / 3, i % 3));
  // The name says where the camera's X and Y axes point in the picture.
  const std::string name = group.get<std::string>("CameraOrientation");
  // Picture axes run right and down, so R is +x, L is -x, D is +y and U is -y. For "XUpYRight"
  // name[1] is U, giving x = (0, -1, 0), and the letter after Y is R, giving y = (1, 0, 0).
  const auto direction = [](char letter) {
    return Vector3d((letter == 'R') - (letter == 'L'), (letter == 'D') - (letter == 'U'), 0);
  };
  const Vector3d x = direction(name[1]);
  const Vector3d y = direction(name[name.find('Y') + 1]);
  const Vector3d inAxes = rotation * (point - vectorAt(pose, "Center"));
  // The third axis is x cross y. XUpYRight gives (0, 0, 1), an axis that looks into the scene,
  // while XRightYUp gives (0, 0, -1), so there a visible point has a negative third coordinate
  // before this step.
  const Vector3d inCamera = inAxes.x() * x + inAxes.y() * y + inAxes.z() * x.cross(y);
  // A point behind the camera would still divide to a plausible pixel, so its depth is checked
  // separately.
  EXPECT_GT(inCamera.z(), 0) << "behind the camera";

  const auto term = [&](const char* key) { return group.get_child("Distortion").get<double>(key); };
  const double u = inCamera.x() / inCamera.z(), v = inCamera.y() / inCamera.z(), r2 = u * u + v * v;
  // The nested form is 1 + K1 r^2 + K2 r^4 + K3 r^6, where r2 already is the squared radius.
  const double radial = 1 + r2 * (term("K1") + r2 * (term("K2") + r2 * term("K3")));
  // P1 belongs to the squared term of x and P2 to that of y. Exchanging the two would go unnoticed
  // only where both are equal or zero.
  const Vector2d distorted(radial * u + 2 * term("P2") * u * v + term("P1") * (r2 + 2 * u * u),
                           radial * v + 2 * term("P1") * u * v + term("P2") * (r2 + 2 * v * v));
  return group.get<double>("FocalLengthPixels") * distorted +
         Vector2d(group.get<double>("PrincipalPoint.x"), group.get<double>("PrincipalPoint.y"));
}

double worstReprojection(const Tree& block) {
  const Tree& group = block.get_child("Photogroups.Photogroup");
  // Photos are looked up by Id with at(), so a measurement that names a photo absent from the
  // first group throws instead of being passed over.
  std::map<int, const Tree*> poses;
  for (const Tree* photo : children(group, "Photo"))
    poses[photo->get<int>("Id")] = &photo->get_child("Pose");
  // Starting below zero tells "no measurement" from a perfect fit: a document without measurements
  // returns -1, which would pass a caller's upper bound, and is caught by the check at the end.
  double worst = -1;
  for (const Tree* point : children(block.get_child("TiePoints"), "TiePoint")) {
    for (const Tree* measurement : children(*point, "Measurement")) {
      const Vector2d pixel = projectByDocument(group, *poses.at(measurement->get<int>("PhotoId")),
                                               vectorAt(*point, "Position"));
      worst = std::max(
          worst,
          (pixel - Vector2d(measurement->get<double>("x"), measurement->get<double>("y"))).norm());
    }
  }
  EXPECT_GE(worst, 0) << "no measurement";
  return worst;
}

class Export : public ExchangeFixture {
 protected:
  // Two strips of two photos make four photos, a number that later tests count on.
  Export() {
    survey.frame = test::SyntheticSurvey::Frame::Ecef;
    survey.photosPerStrip = survey.strips = 2;
    survey.trackCount = 50;
    survey.imageWidth = 300;
    source = test::addSurveyBlock(*project, *survey.Build());
    options.ExportTiePoints = true;
  }

  // The result is returned and not asserted, so that tests of failing exports can use it too.
  bool write() { return exchange->ExportAT(file, source.get(), options); }

  /// The root element of the exported file.
  Tree exported() {
    EXPECT_TRUE(write()) << log.Text();
    return reread();
  }

  Tree reread() {
    Tree tree;
    loadPropertyTree(file, tree, Storage::Plain);
    return tree.get_child("BlocksExchange");
  }

  test::SyntheticSurvey survey;
  RefPtr<AeroTriangulation> source;
  ATExportOptions options;
  // The name is not ASCII, so the exports and imports through this path also exercise its
  // encoding.
  const Path file = folder / "导出.xml";
};

TEST_F(Export, TiePointsReprojectByTheDocumentAloneInEverySystemAndOrientation) {
  // A map projection scales lengths and not heights, by 0.04 % at most, of up to 180 pixels.
  const std::pair<const char*, double> systems[] = {
      {"", 0.001}, {"ENU:45,7", 0.001}, {"EPSG:32632", 0.08}};
  // For the map projection, 0.04 % of 180 pixels is 0.072, just under its tolerance of 0.08. The
  // other two systems need no such allowance.
  for (const auto& [definition, tolerance] : systems) {
    for (int code = 0; code < 8; ++code) {
      options.SRSDefinition = definition;
      options.OrientationCode = ImageOrientation{code};
      // This has to be a copy: exported() returns a temporary tree, and a reference into it would
      // dangle after this statement.
      const Tree block = exported().get_child("Block");
      EXPECT_LT(worstReprojection(block), tolerance) << definition << " " << code;
    }
  }
}

TEST_F(Export, EveryRotationFormComesBackAsTheSameBlock) {
  // Holds on to the project that source was added to, since startProject() below replaces the
  // fixture's reference.
  const RefPtr<Project> sourceProject = project;
  const auto tracks = *source->GetTracks();
  std::size_t measurements = 0;
  for (const auto& track : tracks) measurements += track.measurements.size();
  options.SRSDefinition = "EPSG:32632";
  for (int code = 0; code < 8; ++code) {
    // Form and orientation advance together, so eight rounds bring each of the eight orientations
    // back through the importer.
    options.RotationForm = RotationForm{code};
    options.OrientationCode = ImageOrientation{code};
    const Tree rotation = exported().get_child("Block.Photogroups.Photogroup.Photo.Pose.Rotation");
    // Codes 1 and 2 write angles. The others, 3 to 7 included, are expected to write the matrix,
    // whose first element is M_00.
    EXPECT_EQ(rotation.front().first, code == 1 ? "Omega" : code == 2 ? "Yaw" : "M_00");
    // A folder for each code keeps a round's project apart from those before it.
    startProject(std::to_string(code));
    ASSERT_TRUE(exchange->ImportAT(file, project.get(), L""));
    EXPECT_LT(reprojectionRms(measurements), 0.001) << code;
    // Comparing by index also demands that the tracks come back in the order in which they were
    // written.
    for (std::size_t i = 0; i < tracks.size(); ++i)
      ASSERT_EQ(block().GetTracks()->at(i).flags, tracks[i].flags);
  }
}

TEST_F(Export, TheCameraRecordOfEachPhotoComesBackFieldByField) {
  ExifInfo exif;
  exif.cameraMaker = "Maker";
  exif.cameraModel = "Model 7";
  exif.imageSize = Eigen::Vector2i(6000, 4000);
  // 8.8 has no exact binary form, so the exact comparison below holds only if the text carries
  // enough digits to read back the same double.
  exif.focalLength = 8.8;
  exif.focalLength35mm = 24;
  exif.latitude = 45.25;
  exif.longitude = 7.5;
  exif.altitude = 812.25;
  exif.yawPitchRoll = Vector3d(91.5, -89.5, 0.25);
  source->GetPhotoGroups()->ForEachPhoto([&](Photo& photo) { photo.SetExif(exif); });
  ASSERT_TRUE(write()) << log.Text();
  startProject("imported");
  ASSERT_TRUE(exchange->ImportAT(file, project.get(), L""));

  int photos = 0;
  block().GetPhotoGroups()->ForEachPhoto([&](const Photo& photo) {
    const ExifInfo& read = photo.GetExif();
    EXPECT_EQ(read.cameraMaker, exif.cameraMaker);
    EXPECT_EQ(read.cameraModel, exif.cameraModel);
    EXPECT_EQ(read.imageSize, exif.imageSize);
    EXPECT_EQ(read.focalLength, exif.focalLength);
    EXPECT_EQ(read.focalLength35mm, exif.focalLength35mm);
    EXPECT_EQ(read.latitude, exif.latitude);
    EXPECT_EQ(read.longitude, exif.longitude);
    EXPECT_EQ(read.altitude, exif.altitude);
    EXPECT_EQ(read.yawPitchRoll, exif.yawPitchRoll);
    ++photos;
  });
  // The comparisons above run inside a callback, which would pass in silence if no photo came
  // back.
  EXPECT_EQ(photos, survey.photosPerStrip * survey.strips);
}

TEST_F(Export, EachSystemHasAnIdOfItsOwnAndUnposedPhotosStayOut) {
  options.SRSDefinition = "EPSG:4326+5773";
  options.ExportPoseMetadata = true;
  // Takes the pose from one of the four photos, which leaves three to be written.
  group(0).GetPhotos()[0]->SetPose({});
  const Tree document = exported();

  // If two systems shared an Id, the later definition would replace the earlier one here, and one
  // of the two lookups below would give the wrong text.
  std::map<int, std::string> systems;
  for (const Tree* system : children(document.get_child("SpatialReferenceSystems"), "SRS")) {
    systems[system->get<int>("Id")] = system->get<std::string>("Definition");
  }
  const Tree& block = document.get_child("Block");
  EXPECT_EQ(block.get<std::string>("Description"),
            "Generated by Quiltmere Version:5.0,build20200417 64bit");
  EXPECT_EQ(systems[block.get<int>("ControlPoints.ControlPoint.SRSId")], "EPSG:4978");
  const Tree& metadata = block.get_child("Photogroups.Photogroup.Photo.Pose.Metadata");
  EXPECT_EQ(systems[metadata.get<int>("SRSId")], "EPSG:4326+5773");
  // The expected height is 400 - 52.96 = 347.04. The norm mixes degrees with metres, so 6 is loose
  // for the position, but a height left at 400 would miss by 52.96 and fail.
  EXPECT_LT((vectorAt(metadata, "Center") - Vector3d(7, 45, 400 - 52.96)).norm(), 6);
  EXPECT_EQ(block.get_child("Photogroups.Photogroup").count("Photo"), 3U);
  // The brackets on both sides match the id 0 alone, not 10 or 20: measurements of the photo
  // without a pose must go as well.
  EXPECT_THAT(test::readBytes(file), testing::Not(HasSubstr("<PhotoId>0<")));
}

TEST_F(Export, AFailureLeavesTheOldFile) {
  // The old content stays in place through all the failures below and is compared once, at the
  // end.
  test::writeBytes(file, "old");
  options.SRSDefinition = "no system";
  EXPECT_FALSE(write());
  EXPECT_THAT(log.Text(), HasSubstr("create spatial reference Failed:no system"));
  // Without this the following exports would fail because of the definition and prove nothing
  // about their own cause.
  options.SRSDefinition.clear();
  {
    // The inner braces end the life of fullDisk before the next exports, which have to fail for
    // other reasons.
    const test::FileSizeLimit fullDisk(1000);
    EXPECT_FALSE(write());
  }
  EXPECT_FALSE(exchange->ExportAT(folder / "gone/a.xml", source.get(), options));
  EXPECT_THAT(log.Text(), HasSubstr("open file for export AT XML failed"));

  auto tracks = *source->GetTracks();
  tracks.back().position.x() = std::nan("");
  source->SetTracks(tracks);
  EXPECT_FALSE(write());
  // With the tie points left out the NaN is no longer written, so this failure has to come from
  // the infinite skew.
  options.ExportTiePoints = false;
  group(0).SetSkew(INFINITY);
  EXPECT_FALSE(write());
  EXPECT_EQ(test::readBytes(file), "old");
}

TEST_F(Export, PhotoGroupsCarryTheirRecordedPosesInOneSystem) {
  auto* registry = core::SpatialReferenceManager::Instance();
  PoseMetaData prior;
  prior.srsId = registry->GetWGS84()->GetKey();
  prior.center = Vector3d(8, 46, 0);
  group(0).GetPhotos()[0]->SetPoseMeta(prior);
  prior.srsId = registry->GetECEF()->GetKey();
  // The same place as 7 degrees east, 45 degrees north and 100 m up, given in earth-centred
  // metres. It has to come out in the longitude and latitude system of the first photo's record.
  prior.center = Vector3d(4483987.625103, 550564.451642, 4487419.119544);
  prior.ypr = Vector3d(10, -80, 5);
  group(0).GetPhotos()[1]->SetPoseMeta(prior);
  options.ExportPoseMetadata = true;
  options.RotationForm = RotationForm::YawPitchRoll;
  ASSERT_TRUE(
      exchange->ExportPhotoGroups(file, L"b", source->GetPhotoGroups()->GetGroups(), options));

  const Tree document = reread();
  const auto photos = children(document.get_child("Block.Photogroups.Photogroup"), "Photo");
  const Tree& pose = photos.at(1)->get_child("Pose");
  // The photo has a computed pose too, but a single child means that only the recorded one is
  // written.
  EXPECT_EQ(pose.size(), 1U);
  EXPECT_LT((vectorAt(pose, "Metadata.Center") - Vector3d(7, 45, 100)).norm(), 1e-5);
  EXPECT_NEAR(pose.get<double>("Metadata.Rotation.Pitch"), -80, 1e-9);
  // A photo without a recorded pose gets no Pose element at all, not an empty one.
  EXPECT_EQ(photos.at(2)->count("Pose"), 0U);
}

TEST(Orientations, AreTurnsWithTheirNamesAndUnknownCodesAreTheFirst) {
  for (const int code : {-1, 0, 8}) {
    EXPECT_EQ(ImportExportProjectCC::GetOrientationName(code), "XRightYDown");
    EXPECT_EQ(ImportExportProjectCC::GetOrientationRotation(code), Matrix3d::Identity());
  }
  // XUpYRight and XDownYLeft undo each other; every other orientation undoes itself.
  const int inverse[] = {0, 1, 2, 3, 4, 7, 6, 5};
  for (int code = 1; code <= 7; ++code) {
    const std::string name = ImportExportProjectCC::GetOrientationName(code);
    EXPECT_EQ(findImageOrientation(name), ImageOrientation(code)) << name;
    const Matrix3d rotation = ImportExportProjectCC::GetOrientationRotation(code);
    // Exact equality works because the matrices hold only 0, 1 and -1.
    EXPECT_EQ(rotation * ImportExportProjectCC::GetOrientationRotation(inverse[code]),
              Matrix3d::Identity())
        << name;
    // A determinant of -1 would be a mirror image, which no turn of a camera can produce.
    EXPECT_EQ(rotation.determinant(), 1) << name;
  }
  // Pins one matrix by its values, because the checks above would still hold if two orientations
  // that undo themselves had exchanged theirs. This one sends (1, 2, 3) to (-2, -1, -3).
  EXPECT_EQ(ImportExportProjectCC::GetOrientationRotation(4),
            Matrix3d({{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}));
}

TEST_F(Export, UndistortedCopiesMoveAMarkToItsPinholePosition) {
  group(0).SetDistortion(Distortion(-0.25, 0, 0, 0, 0, 1));
  group(0).SetPrincipalPoint(Vector2d(150, 100));
  // With the focal length of 200, 0.4 from the axis is drawn in by 4 %: from 230 to 226.8.
  RgbImage image(300, 200);
  // The sample for pixel 230 falls at 226.8, between these two columns. With both white, it
  // interpolates to a full 255.
  image(226, 100) = image(227, 100) = RgbPixel{255, 255, 255};
  const auto& photos = group(0).GetPhotos();
  for (const auto& photo : photos) {
    const Path path = folder / concat(photo->GetID(), ".png");
    saveImage(path, image.bytes(), 300, 200, 3, 0);
    photo->SetPhotoFile(toWide(path));
  }
  options.UndistortedImageDir = folder / "flat";
  const Tree record = exported().get_child("Block.Photogroups.Photogroup");
  EXPECT_EQ(record.count("Distortion"), 0U);
  // Loading through the path in the document shows that the record points to the flat copy and not
  // to the source picture.
  ASSERT_TRUE(loadRgbImage(record.get<std::string>("Photo.ImagePath"), image));
  // Reads the first byte of the pixel. The mark has to be at its pinhole position and gone from
  // the place where it was drawn.
  EXPECT_EQ(*reinterpret_cast<const std::uint8_t*>(&image(230, 100)), 255);
  EXPECT_EQ(*reinterpret_cast<const std::uint8_t*>(&image(226, 100)), 0);

  // The first path does not exist. The second is the readable picture saved above for photo 0, so
  // there the failure comes from two photos sharing one picture.
  for (const Path& path : {folder / "missing.png", folder / "0.png"}) {
    photos[1]->SetPhotoFile(toWide(path));
    EXPECT_FALSE(write());
    EXPECT_THAT(log.Take(), HasSubstr("RemoveImagesDisto Failed"));
  }
}

}  // namespace
}  // namespace quiltmere::master
