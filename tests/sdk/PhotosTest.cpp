#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

class Photos : public ClientFixture {
 protected:
  Photos() {
    Outsider("photos", input);
    photo = Photo::Create(wide(input / "photos/IMG_00000.jpg"));
  }

  SmartPtr<Photo> photo;
};

// Each refusal is one ERROR line that names the file and why, whether the picture's reader said
// it or not.
TEST_F(Photos, ARefusedFileSaysWhy) {
  writeBytes(input / "photos/raw.dng", "II*\0");
  writeBytes(input / "photos/cut.jpg", readBytes(input / "photos/IMG_00000.jpg").substr(0, 200));
  const struct {
    fs::path file;
    const char* cause;
  } cases[] = {
      {input / "photos/raw.dng", "no reader takes pictures of this kind"},
      {input / "photos/missing.jpg", "the file does not exist"},
      {input / "photos/cut.jpg", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    log.Take();
    EXPECT_EQ(Photo::Create(wide(c.file)), nullptr);
    const std::string lines = log.Take();
    EXPECT_THAT(lines, HasSubstr("Create Photo Object Failed,File:" + c.file.string()));
    if (c.cause) {
      EXPECT_EQ(occurrences(lines, "[ERROR]"), 1U) << lines;
      EXPECT_THAT(lines, HasSubstr(c.cause));
    } else {
      // The decoder's own words come first.
      EXPECT_GE(occurrences(lines, "[ERROR]"), 2U) << lines;
    }
  }
}

TEST_F(Photos, OnlyTheFirstShapesItsGroup) {
  EXPECT_EQ(Photo::Create(wide(input / "points.xml")), nullptr);
  const auto groups = hold(project->GetPhotoGroups());
  const auto group = hold(PhotoGroup::Create(groups.get(), CameraType::Perspective));
  EXPECT_EQ(photo->GetID(), -1);
  ASSERT_TRUE(group->AddPhoto(photo.get()));
  EXPECT_EQ(photo->GetID(), 0);
  EXPECT_EQ(*group->GetImageSize(), Eigen::Vector2i(300, 200));
  EXPECT_EQ(*group->GetPrincipalPoint(), Eigen::Vector2d(150, 100));

  group->SetImageSize(Eigen::Vector2i(4000, 3000));
  ASSERT_TRUE(group->AddPhoto(hold(Photo::Create(wide(input / "photos/IMG_00001.jpg"))).get()));
  EXPECT_FALSE(group->HasValidFocalLen());
  group->SetFocalLength_35mm(18.0);
  EXPECT_EQ(*group->GetFocalLength(), 2000);

  std::vector<SmartPtr<Photo>> photos = {photo};
  EXPECT_TRUE(group->GetPhotos(photos));
  EXPECT_EQ(photos.size(), 3u);
  EXPECT_THAT(groups->GetPhotoGroups(), IsEmpty());
}

TEST_F(Photos, APoseIsValidOnlyWhenWholeAndSound) {
  const Eigen::Matrix3d identity = Eigen::Matrix3d::Identity();
  const Eigen::Vector3d centre(1, 2, 3);
  const std::pair<Photo::PosePair, bool> cases[] = {
      {{identity, boost::none}, false},
      {{boost::none, centre}, false},
      {{Eigen::Matrix3d(0 * identity), centre}, false},
      {{Eigen::Matrix3d(NAN * identity), centre}, false},
      {{identity, Eigen::Vector3d(1, NAN, 3)}, false},
      {{identity, centre}, true}};
  for (const auto& [pose, valid] : cases) {
    photo->SetPose(pose);
    EXPECT_EQ(photo->IsValidPose(), valid);
  }
  EXPECT_TRUE(photo->GetPose() == Photo::PosePair(identity, centre));
}

TEST_F(Photos, PoseMetadataKeepsEachMemberAndOnlyKnownSystems) {
  Photo::PoseOriginData given{0,
                              std::string("EPSG:4326"),
                              Eigen::Matrix3d::Identity().eval(),
                              Eigen::Vector3d(1, 0, 0),
                              Eigen::Vector3d(2, 0, 0),
                              Eigen::Vector3d(3, 0, 0),
                              Eigen::Vector3d(7, 45, 400)};
  const auto members = [](const Photo::PoseOriginData& d) {
    return std::tie(d.angleType, d.srs, d.rotation, d.auxiliary, d.ypr, d.opk, d.center);
  };
  photo->SetPoseMeta(given);
  EXPECT_TRUE(members(*photo->GetPoseMeta()) == members(given));

  given.srs = "nonsense";
  photo->SetPoseMeta(given);
  given.srs.reset();
  EXPECT_TRUE(members(*photo->GetPoseMeta()) == members(given));
  photo->SetPoseMeta(boost::none);
  EXPECT_FALSE(photo->GetPoseMeta());
}

}  // namespace
}  // namespace quiltmere::test
