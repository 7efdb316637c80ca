/*
 * Checks how camera models are found by maker, model, picture size and focal length, and how a
 * photo group gets its lens from them. Entries come from a system file, whose path the fixture
 * passes in, and from the user's own file; tests write these enciphered and then call Load.
 * Competing entries differ in sensor size, so the number found tells which one won. The last test
 * fills the shared database instance directly, and groups look their camera up there.
 */
#include <gmock/gmock.h>

#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"
#include "master/photo/CameraDatabase.h"
#include "master/photo/PhotoGroup.h"
#include "tests/master/photo/PhotoFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

using Eigen::Vector2i;
using testing::HasSubstr;

std::string systemEntry(const std::string& model, int sensorSize, const std::string& more = "") {
  return concat("<CameraModel><Maker>Acme</Maker><Model>", model, "</Model><SensorSize>",
                sensorSize, "</SensorSize>", more, "</CameraModel>");
}

// The user's file names its elements differently from the system file, so the two kinds of entry
// are not interchangeable.
std::string customEntry(const std::string& model, int sensorSize, const std::string& more = "") {
  return concat("<CameraParamInfo><camera>acme</camera><cameraModel>", model,
                "</cameraModel><sensorSize>", sensorSize, "</sensorSize>", more,
                "</CameraParamInfo>");
}

class Cameras : public testing::Test {
 protected:
  // A failed assertion leaves this function but not the test that called it.
  static void Write(const Path& file, const std::string& root, const std::string& entries) {
    createParentDirectories(file);
    const Tree document = test::treeOf(concat('<', root, '>', entries, "</", root, '>'));
    ASSERT_TRUE(savePropertyTree(file, document, Storage::Enciphered));
  }
  static void WriteCustom(const std::string& entries) {
    // The database is given no path for this file; Load finds it in the user's folder by itself.
    Write(getUserAppFolder() / "Master/cameras/CustomCameraDB.bin", "CameraDatabase", entries);
  }
  // Asks for the maker in capitals though the entries have "Acme" or "acme", so every hit also
  // shows that case is ignored. The result and the optional must agree.
  boost::optional<CameraModel> Find(const char* model, const boost::optional<Vector2i>& size = {},
                                    boost::optional<double> focalLength = {}) const {
    boost::optional<CameraModel> match;
    const bool found =
        database_.Find({std::string("ACME"), std::string(model), size, {}, focalLength}, match);
    EXPECT_EQ(found, match.has_value());
    return match;
  }

  test::TempFolder folder_;
  Path systemFile_ = folder_ / "CameraDB.bin";
  // Members are initialised in the order they are declared, so the folder and the path must stay
  // above the database. The file does not exist yet at this point, which is why tests write it
  // before Load.
  CameraDatabase database_{systemFile_};
};

TEST_F(Cameras, TheBestEntryOfTheSameNamesWins) {
  const std::string size = "<Dimensions><Width>60</Width><Height>40</Height></Dimensions>";
  const std::string focal = "<ExifFocalLength>9</ExifFocalLength>";
  WriteCustom(customEntry("both", 1) + customEntry("both", 2));
  Write(systemFile_, "SystemCameraDatabase",
        systemEntry("both", 3) + systemEntry("both", 4, size) + systemEntry("twice", 5) +
            systemEntry("twice", 6) + systemEntry("zoom", 7, size + focal) + "<CameraModel/>");
  ASSERT_TRUE(database_.Load());

  const auto sensorOf = [](const auto& match) { return match ? *match->sensorSize : 0; };
  // Without a size the user's first entry wins, 1 and not 2. With a size, the system entry of just
  // that size goes before the user's.
  EXPECT_EQ(sensorOf(Find("BOTH")), 1);
  EXPECT_EQ(sensorOf(Find("BOTH", Vector2i(60, 40))), 4);
  // Between equal system entries the later one wins, 6 and not 5.
  EXPECT_EQ(sensorOf(Find("TWICE", Vector2i(60, 40), 9.0)), 6);
  // An entry with a size does not match a picture of another size, even one of the same
  // proportions. On the next line a focal length that the query leaves open does no harm.
  EXPECT_EQ(sensorOf(Find("ZOOM", Vector2i(30, 20))), 0);
  EXPECT_EQ(sensorOf(Find("ZOOM", Vector2i(60, 40))), 7);
  EXPECT_EQ(sensorOf(Find("OTHER", Vector2i(60, 40), 9.0)), 0);
  boost::optional<CameraModel> match;
  // A query without names must not hit the empty CameraModel written above.
  EXPECT_FALSE(database_.Find({}, match));
}

TEST_F(Cameras, SystemEntriesFillMissingCoefficients) {
  Write(systemFile_, "SystemCameraDatabase",
        systemEntry("f", 1,
                    "<CameraType>Fisheye</CameraType><Distortion><K2>2</K2></Distortion>"
                    "<FisheyeFocal><M01>3</M01></FisheyeFocal><PrincipalPoint><Y>5</Y>"
                    "</PrincipalPoint><FisheyeDistortion><P4>4</P4></FisheyeDistortion>"));
  ASSERT_TRUE(database_.Load());
  const CameraModel camera = Find("F").value();
  EXPECT_EQ(camera.cameraType, CameraType::Fisheye);
  // Coefficients that are left out become 0, except the second one of the fisheye distortion,
  // which is 1.
  EXPECT_EQ(camera.distortion.value(), Distortion(0, 2, 0, 0, 0, 0));
  EXPECT_EQ(camera.fisheyeFocal.value(), (Eigen::Matrix2d{{0, 3}, {0, 0}}));
  EXPECT_EQ(camera.principalPoint.value(), Eigen::Vector2d(0, 5));
  EXPECT_EQ(camera.fisheyeDistortion.value(), FisheyeDistortion(0, 1, 0, 0, 4));
}

TEST_F(Cameras, TheUsersOwnSurviveABadSystemFile) {
  WriteCustom(customEntry("a", 1, "<cameraModelType>Perspective</cameraModelType>") +
              customEntry("b", 2, "<cameraModelType>perspective</cameraModelType>"));
  test::LogCapture log;
  // No system file has been written yet. The second attempt finds one that can be read but has the
  // wrong root, which gives another message; the user's entries are found after both.
  EXPECT_FALSE(database_.Load());
  EXPECT_THAT(log.Take(), HasSubstr("Load System CameraDatabase Failed"));
  Write(systemFile_, "Other", "");
  EXPECT_FALSE(database_.Load());
  EXPECT_THAT(log.Take(), HasSubstr("Parse System CameraDatabase File Failed"));
  EXPECT_EQ(Find("A").value().cameraType, CameraType::Perspective);
  // Unlike the names, the type is matched by case: "perspective" in small letters is not
  // recognised and gives Fisheye.
  EXPECT_EQ(Find("B").value().cameraType, CameraType::Fisheye);
}

TEST_F(Cameras, TheShippedFileLoads) {
  // Needs the cameras folder next to the module that runs the test.
  EXPECT_TRUE(CameraDatabase(getModuleDirectory() / "cameras/CameraDB.bin").Load());
}

TEST_F(Cameras, GiveNewGroupsTheirLens) {
  const Tree entries = test::treeOf(systemEntry(
      "lens", 12, "<Skew>0.5</Skew><PrincipalPoint><X>31</X><Y>19</Y></PrincipalPoint>"));
  readSystemCameraDatabase(entries, *CameraDatabase::Instance());
  // Size and EXIF data have to be set before InitFromCameraDatabase, which works from them. The
  // blanks after the maker must not prevent a match.
  const auto groupOf = [](const char* model,
                          const boost::optional<Eigen::VectorXd>& calibration = {}) {
    RefPtr<PhotoGroup> group = PhotoGroup::Create(nullptr, CameraType::Perspective);
    group->SetImageSize(Vector2i(60, 40));
    ExifInfo& exif = group->GetExif();
    exif.cameraMaker = "Acme  ";
    exif.cameraModel = model;
    exif.focalLength = 6;
    exif.focalLength35mm = 24;
    exif.dewarpData = calibration;
    boost::optional<CameraModel> match;
    group->InitFromCameraDatabase(match);
    return group;
  };

  const auto unknown = groupOf("Other");
  // With no entry, the sensor follows from the two focal lengths and the 36 mm width of 35 mm
  // film: 36 x 6 / 24 = 9. In pixels the focal length is then 6 / 9 x 60 = 40.
  EXPECT_EQ(unknown->GetSensorSize().value(), 9);
  EXPECT_EQ(unknown->GetFocalLength().value(), 40);

  const auto known = groupOf("Lens");
  // The entry's sensor of 12 replaces the derived 9: 6 / 12 x 60 = 30.
  EXPECT_EQ(known->GetFocalLength().value(), 30);
  EXPECT_EQ(known->GetPrincipalPoint().value(), Eigen::Vector2d(31, 19));
  EXPECT_EQ(known->GetSkew().value(), 0.5);
  EXPECT_EQ(known->GetAspect().value(), 1);

  // The calibration goes before the entry: focal length, principal point, five distortion values,
  // aspect and skew, in that order. In millimetres, 50 pixels are 50 x 12 / 60 = 10.
  const auto calibrated = groupOf("Lens", Eigen::VectorXd{{50, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
  EXPECT_EQ(calibrated->GetFocalLength().value(), 50);
  EXPECT_DOUBLE_EQ(calibrated->GetFocalLengthMM().value(), 10);
  EXPECT_EQ(calibrated->GetPrincipalPoint().value(), Eigen::Vector2d(1, 2));
  EXPECT_EQ(calibrated->GetDistortion().value(), Distortion(3, 4, 5, 6, 7, 1));
  EXPECT_EQ(calibrated->GetAspect().value(), 8);
  EXPECT_EQ(calibrated->GetSkew().value(), 9);

  // A calibration made for larger pictures than the group's.
  const auto elsewhere = groupOf("Other", Eigen::VectorXd{{200, 120, 80, 3, 4, 5, 6, 7, 8, 9}});
  // The principal point (120, 80) lies outside a picture of 60 x 40. The focal length is again the
  // 40 derived from EXIF, not 200.
  EXPECT_EQ(elsewhere->GetFocalLength().value(), 40);
  EXPECT_FALSE(elsewhere->GetPrincipalPoint());
  EXPECT_NE(elsewhere->GetDistortion(), Distortion(3, 4, 5, 6, 7, 1));
}

}  // namespace
}  // namespace quiltmere::master
