/*
 * Imports pictures from a temporary folder into the photo groups of a project and checks which
 * files are taken, how they are grouped and which names and IDs they get. The fixture writes small
 * pictures that differ by folder and camera model, and a listing of groups and photos is compared
 * as text. Other cases cover reopened collections, scaled calibrations, unreadable folders and
 * objects that outlive their owners.
 */
#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>

#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "tests/master/photo/PhotoFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

using testing::ElementsAre;

class PhotoImport : public testing::Test {
 protected:
  // The maker's name is padded with blanks, as some cameras write it.
  void AddFile(const char* name, const char* model = "One") const {
    test::writePhotoFile(root_ / name, {{"Image.Make", "Acme   "}, {"Image.Model", model}});
  }
  /// Each group as "ID name: ID file ID file ...".
  static std::vector<std::string> Listing(const PhotoGroups& groups) {
    std::vector<std::string> lines;
    for (const auto& group : groups.GetGroups()) {
      lines.push_back(concat(group->GetID(), ' ', group->GetName(), ':'));
      for (const auto& photo : group->GetPhotos()) {
        lines.back() += concat(' ', photo->GetID(), ' ', photo->GetPhotoName());
      }
    }
    return lines;
  }

  test::TempFolder folder_;
  // A named folder below the temporary one, since group names start with the name of the imported
  // folder.
  Path root_ = folder_ / "flight";
  RefPtr<Project> project_ = Project::Create();
  // A reference of its own, so the groups can live on after project_ is released. It is
  // initialised from project_ and must stay declared after it.
  RefPtr<PhotoGroups> groups_ = project_->GetPhotoGroups();
};

TEST_F(PhotoImport, GroupsByFolderAndCameraInNameOrder) {
  AddFile("d.jpg");
  AddFile("c.jpg", "Two");
  AddFile("a.jpg");
  AddFile("b/north/a.jpg");
  test::writeBytes(root_ / "notes.txt", "windy");
  // Has the extension of a picture but no picture in it. It sorts before c.jpg and still uses up
  // no ID, so c.jpg gets 2.
  test::writeBytes(root_ / "broken.jpg", "no picture");
  // Following this link would never end. The link to a single file, e.jpg, is imported like a
  // file.
  boost::filesystem::create_directory_symlink(root_, root_ / "loop");
  boost::filesystem::create_symlink(root_ / "a.jpg", root_ / "e.jpg");

  // The detour and the trailing slash must show up neither in the group names nor in the stored
  // paths.
  ASSERT_TRUE(groups_->AddPhotoByDir(root_ / "b/../"));
  // IDs follow the order of paths, so b/north/a.jpg comes before c.jpg. The second camera needs a
  // group of its own, and as "flight" is taken it becomes "flight_1".
  EXPECT_THAT(Listing(*groups_), ElementsAre("0 flight: 0 a.jpg 3 d.jpg 4 e.jpg",
                                             "1 flight-b-north: 1 a.jpg", "2 flight_1: 2 c.jpg"));
  // With no calibration the principal point is the middle of the 16 by 8 picture.
  EXPECT_EQ(groups_->GetGroups()[0]->GetPrincipalPoint().value(), Eigen::Vector2d(8, 4));
  EXPECT_EQ(groups_->GetPhoto(0)->GetPhotoFile(), toWide(root_ / "a.jpg"));
}

TEST_F(PhotoImport, SaysWhichPhotoItLeavesOutForANameThatIsNotUtf8) {
  const test::LogCapture log;
  AddFile("a.jpg");
  // The byte FF never occurs in UTF-8. The file is left out, the import still succeeds, and the
  // log shows U+FFFD in place of the byte.
  AddFile("b\xff.jpg");
  ASSERT_TRUE(groups_->AddPhotoByDir(root_));
  EXPECT_THAT(Listing(*groups_), ElementsAre("0 flight: 0 a.jpg"));
  EXPECT_THAT(log.Text(), testing::HasSubstr("its path is not UTF-8 text:" +
                                             (root_ / "b\xEF\xBF\xBD.jpg").string()));
}

TEST_F(PhotoImport, AddsOnlyNewFilesToAReopenedCollection) {
  AddFile("a.jpg");
  ASSERT_TRUE(groups_->AddPhotoByDir(root_));
  Tree document;
  writePhotoGroups(document, *groups_);
  // Has the same owner but is filled only from the document, so known files and the matching group
  // must be recognised from what was saved.
  const RefPtr<PhotoGroups> reopened = PhotoGroups::Create(groups_->GetOwner());
  readPhotoGroups(document, *reopened);

  AddFile("b.jpg");
  ASSERT_TRUE(reopened->AddPhotoByDir(root_));
  EXPECT_THAT(Listing(*reopened), ElementsAre("0 flight: 0 a.jpg 1 b.jpg"));
}

TEST_F(PhotoImport, FindsAFreeNameAndIdBesideTheClientsGroups) {
  // Both names that the import would try first are taken. The suffix is added to the name last
  // refused, so "flight" leads to "flight_1" and then to "flight_1_1".
  for (const wchar_t* name : {L"flight_1", L"flight"}) {
    const RefPtr<PhotoGroup> group = PhotoGroup::Create(nullptr, CameraType::Perspective);
    group->SetName(name);
    // The backslashes of a Windows path must be understood on other systems too, as the listing
    // shows x.jpg alone.
    group->AddPhoto(Photo::Create(L"D:\\old\\x.jpg", Photo::kNoId, Photo::Metadata::Skip));
    ASSERT_TRUE(groups_->AddPhotoGroup(group.get()));
  }
  AddFile("a.jpg");
  AddFile("sub/b.jpg");
  boost::optional<CameraModel> match;
  EXPECT_TRUE(groups_->AddPhotoFile(root_ / "a.jpg", match, root_));
  // A file that is already in the collection is refused, which also keeps ID 3 for the next photo.
  EXPECT_FALSE(groups_->AddPhotoFile(root_ / "a.jpg", match, root_));
  // The file does not lie below this root, so the group is named after the folder of the file
  // alone and not "flight-sub".
  EXPECT_TRUE(groups_->AddPhotoFile(root_ / "sub/b.jpg", match, "/elsewhere"));
  EXPECT_THAT(Listing(*groups_), ElementsAre("0 flight_1: 0 x.jpg", "1 flight: 1 x.jpg",
                                             "2 flight_1_1: 2 a.jpg", "3 sub: 3 b.jpg"));
}

TEST_F(PhotoImport, ScalesADroneCalibrationToScaledPictures) {
  // A picture scaled to a quarter, whose XMP still describes the 5472 by 3648 sensor.
  test::writePhotoFile(
      root_ / "DJI_0001.JPG",
      {{"Image.Make", "DJI"},
       {"Image.Model", "FC6310R"},
       {"Photo.FocalLength", "88/10"},
       {"Photo.FocalLengthIn35mmFilm", "24"},
       {"Xmp.drone-dji.DewarpData",
        "2018-10-23;3654.47,3647.59,8.76,15.04,-0.267814,0.113473,0.000569248,-0.000558253,"
        "-0.0343462"},
       {"Xmp.drone-dji.CalibratedOpticalCenterX", "2736"},
       {"Xmp.drone-dji.CalibratedOpticalCenterY", "1824"}},
      1368, 912);
  boost::optional<CameraModel> match;
  ASSERT_TRUE(groups_->AddPhotoFile(root_ / "DJI_0001.JPG", match, root_));
  const RefPtr<PhotoGroup> group = groups_->GetGroups().at(0);

  // The mean of both calibrated focal lengths is 3651.03 pixels, and a quarter of it is 912.7575.
  EXPECT_NEAR(group->GetFocalLength().value(), (3654.47 + 3647.59) / 2 / 4, 1e-9);
  // The calibration gives offsets from the optical centre: 2736 + 8.76 = 2744.76 and 1824 + 15.04
  // = 1839.04, both then divided by 4.
  EXPECT_LT((group->GetPrincipalPoint().value() - Eigen::Vector2d(2744.76, 1839.04) / 4).norm(),
            1e-9);
  // As the camera gives it in its EXIF data.
  EXPECT_NEAR(group->GetFocalLength35mm().value(), 24, 0.1);
}

TEST_F(PhotoImport, ReportsAFolderThatCannotBeListed) {
  const test::LogCapture log;
  // No picture was written, so the folder does not exist.
  EXPECT_FALSE(groups_->AddPhotoByDir(root_));
  EXPECT_THAT(log.Text(), testing::ContainsRegex("ERROR.*flight"));
}

TEST_F(PhotoImport, OutlivesItsProject) {
  AddFile("a.jpg");
  // The collection has to work without its project.
  project_.reset();
  ASSERT_TRUE(groups_->AddPhotoByDir(root_));
  const RefPtr<PhotoGroup> group = groups_->GetGroups().at(0);
  groups_.reset();
  // A group normally passes this value on through its collection, so the setter must cope with
  // having none. The photos lose their IDs with the collection that gave them.
  group->SetFocalLengthMM(5.0);
  EXPECT_EQ(group->GetOwner(), nullptr);
  EXPECT_EQ(group->GetPhotos().at(0)->GetID(), Photo::kNoId);
}

}  // namespace
}  // namespace quiltmere::master
