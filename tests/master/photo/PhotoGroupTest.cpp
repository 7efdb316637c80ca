/*
 * Checks how photo groups derive focal lengths from each other, copy and merge between
 * collections, and keep their parameters in a document. Nearly all collections here are built from
 * XML text by one helper and have no owner. The last test ties the names of image orientations to
 * their numbers and matrices.
 */
#include <Eigen/LU>
#include <gmock/gmock.h>

#include "master/photo/PhotoGroups.h"
#include "tests/master/photo/PhotoFixture.h"
#include "tests/support/LogCapture.h"

namespace quiltmere::master {
namespace {

RefPtr<PhotoGroups> groupsOf(const std::string& xml) {
  RefPtr<PhotoGroups> groups = PhotoGroups::Create(nullptr);
  readPhotoGroups(test::treeOf(xml), *groups);
  return groups;
}

// The three forms are linked by the sensor size, the longer image side and the 36 mm width of
// full-frame film. Whichever was set last has to drive the others.
TEST(PhotoGroup, RelatesItsThreeFocalLengths) {
  const RefPtr<PhotoGroup> group = PhotoGroup::Create(nullptr, CameraType::Perspective);
  group->SetFocalLength35mm(18.0);
  // Without an image size there are no pixels to convert to. With 4000 by 6000 the longer side
  // counts: 18 / 36 * 6000 = 3000.
  EXPECT_FALSE(group->GetFocalLength());
  group->SetImageSize(Eigen::Vector2i(4000, 6000));
  EXPECT_EQ(group->GetFocalLength().value(), 3000);

  group->SetFocalLengthMM(8.8);
  // A sensor size of 0 cannot be divided by, so the earlier result stays until a usable size
  // arrives.
  group->SetSensorSize(0.0);
  EXPECT_EQ(group->GetFocalLength().value(), 3000);
  group->SetSensorSize(13.2);
  // 8.8 / 13.2 * 36 = 24, and 8.8 / 13.2 * 6000 = 4000.
  EXPECT_DOUBLE_EQ(group->GetFocalLength35mm().value(), 24);
  EXPECT_DOUBLE_EQ(group->GetFocalLength().value(), 4000);

  group->SetFocalLengthPixel(6000);
  // 6000 pixels span the whole longer side, so the focal length equals the sensor size.
  EXPECT_DOUBLE_EQ(group->GetFocalLengthMM().value(), 13.2);
  // Clearing this form does not leave it empty, since it is derived again from the pixels: 6000 /
  // 6000 * 36 = 36.
  group->SetFocalLength35mm(boost::none);
  EXPECT_EQ(group->GetFocalLength35mm().value(), 36);
  group->SetFocalLength(0.0);
  EXPECT_FALSE(group->HasValidFocalLength());
}

TEST(PhotoGroup, PassesFocalLengthsToItsNamesakesInPhotoBlocks) {
  const auto groups = groupsOf(
      "<PhotoGroup><Name>a</Name><ImageWidth>72</ImageWidth><ImageHeight>9</ImageHeight>"
      "</PhotoGroup><PhotoBlock><Name>block</Name><PhotoGroup><Name>a</Name></PhotoGroup>"
      "<PhotoGroup><Name>b</Name></PhotoGroup></PhotoBlock>");
  // Set on the group outside the block. The group "a" inside the block gets the values too, and
  // "b" does not.
  groups->GetPhotoGroup(L"a")->SetFocalLengthMM(5.0);
  groups->GetPhotoGroup(L"a")->SetFocalLengthPixel(100);

  const auto copy = groupsOf("<PhotoGroup/>");
  // Copying replaces the one group that was there, so two remain and not three.
  ASSERT_TRUE(copy->CopyFromPhotoBlock(groups->GetPhotoBlock(L"block")));
  ASSERT_EQ(copy->GetGroups().size(), 2u);
  EXPECT_EQ(copy->GetPhotoGroup(L"a")->GetFocalLengthMM().value(), 5);
  // 100 pixels on a side of 72 make 100 / 72 * 36 = 50. The namesake has no image size of its own,
  // so it holds the 35 mm value but can give no length in pixels.
  EXPECT_EQ(copy->GetPhotoGroup(L"a")->GetFocalLength35mm().value(), 50);
  EXPECT_FALSE(copy->GetPhotoGroup(L"a")->GetFocalLength());
  EXPECT_FALSE(copy->GetPhotoGroup(L"b")->GetFocalLengthMM());
}

TEST(PhotoGroups, DocumentAndCopyKeepEveryParameter) {
  // The elements stand in the order in which the writer puts them, because tree equality depends
  // on it. The empty Alias has to be kept as well.
  const std::string group = R"(<PhotoGroup>
      <ID>3</ID><Name>n</Name><Alias/><Description>d</Description>
      <Exif><CameraMaker>m</CameraMaker></Exif><ImageDirectory>/p</ImageDirectory>
      <CameraType>1</CameraType><SensorSize>1</SensorSize><FocalLength>2</FocalLength>
      <FocalLength_Pixel>3</FocalLength_Pixel><FocalLength_35mm>4</FocalLength_35mm>
      <ImageWidth>5</ImageWidth><ImageHeight>6</ImageHeight>
      <Distortion><K1>1</K1><K2>2</K2><K3>3</K3><P1>4</P1><P2>5</P2><Dir>0</Dir></Distortion>
      <PrincipalPointX>7</PrincipalPointX><PrincipalPointY>8</PrincipalPointY>
      <FisheyeFocal><M00>1</M00><M01>2</M01><M10>3</M10><M11>4</M11></FisheyeFocal>
      <ImageOrientation>6</ImageOrientation>
      <Fisheye_Distortion><P0>1</P0><P1>2</P1><P2>3</P2><P3>4</P3><P4>5</P4></Fisheye_Distortion>
      <Aspect>9</Aspect><Skew>10</Skew></PhotoGroup>)";
  const std::string block = "<PhotoBlock>" + group + R"(
      <ID>1</ID><Name>b</Name><Alias>a</Alias><Description>d</Description><GUID>g</GUID>
      <Color><R>1</R><G>2</G><B>3</B><A>200</A></Color></PhotoBlock>)";
  const auto groups = groupsOf(group + block);
  Tree written;
  writePhotoGroups(written, *groups);
  EXPECT_TRUE(written == test::treeOf(group + block));

  const auto copy = groupsOf("");
  ASSERT_TRUE(copy->CopyFrom(groups.get()));
  // The writer appends to the node it is given, so the tree must be emptied first. The copy then
  // writes the group alone, without the photo block.
  written.clear();
  writePhotoGroups(written, *copy);
  EXPECT_TRUE(written == test::treeOf(group));
}

// A width without a height gives no size. An incomplete distortion falls back as a whole to its
// default, whose sixth number is 1, so the K1 that was read is dropped. Skew that is present but
// not a number becomes 0, while a missing aspect stays unset.
TEST(PhotoGroups, DocumentIgnoresHalfAValue) {
  const auto groups = groupsOf(
      "<PhotoGroup><ImageWidth>5</ImageWidth><Distortion><K1>1</K1></Distortion>"
      "<Skew>much</Skew></PhotoGroup>");
  const PhotoGroup& group = *groups->GetGroups().at(0);
  EXPECT_FALSE(group.GetImageSize());
  EXPECT_EQ(group.GetDistortion().value(), Distortion(0, 0, 0, 0, 0, 1));
  EXPECT_EQ(group.GetSkew().value(), 0);
  EXPECT_FALSE(group.GetAspect());
}

TEST(PhotoGroups, MergeCopiesNewNamesWithPhotosOfTheirOwn) {
  const auto groups = groupsOf("<PhotoGroup><ID>4</ID><Name>a</Name></PhotoGroup>");
  const auto other = groupsOf(
      "<PhotoGroup><Name>a</Name><Photo><ID>1</ID></Photo></PhotoGroup>"
      "<PhotoGroup><ID>4</ID><Name>b</Name><Photo><ID>2</ID></Photo></PhotoGroup>");
  // Group "a" exists already, so it is passed over together with its photo 1. Group "b" comes in,
  // but its ID 4 is taken and it gets 5.
  ASSERT_TRUE(groups->Merge(other.get()));
  EXPECT_EQ(groups->GetNumPhotos(), 1);
  const PhotoGroup* merged = groups->GetPhotoGroup(L"b");
  EXPECT_EQ(merged->GetID(), 5);
  EXPECT_EQ(merged->GetOwner(), groups.get());
  EXPECT_EQ(groups->GetPhoto(2)->GetPhotoGroup(), merged);
  // The photo was copied, not moved: each collection has its own photo 2 that points to its own
  // group.
  EXPECT_EQ(other->GetPhoto(2)->GetPhotoGroup(), other->GetPhotoGroup(L"b"));

  // The raw pointer merged must not be used after this.
  EXPECT_TRUE(groups->RemovePhotoGroup(L"b"));
  EXPECT_FALSE(groups->RemovePhotoGroup(L"b"));
  // Removing "b" does not hand its ID out again. Only the reset looks at the groups that remain,
  // where the highest ID is 4.
  EXPECT_EQ(groups->NextGroupId(), 6);
  groups->ResetNextGroupId();
  EXPECT_EQ(groups->NextGroupId(), 5);
}

TEST(ImageOrientation, HasTheNamedAxesAsItsRows) {
  const Eigen::Vector3d right(1, 0, 0), down(0, 1, 0);
  const struct {
    const char* name;
    Eigen::Vector3d x, y;
  } cases[] = {{"XRightYDown", right, down}, {"XRightYUp", right, -down},
               {"XLeftYDown", -right, down}, {"XLeftYUp", -right, -down},
               {"XUpYLeft", -down, -right},  {"XUpYRight", -down, right},
               {"XDownYRight", down, right}, {"XDownYLeft", down, -right}};
  int code = 0;
  for (const auto& c : cases) {
    const ImageOrientation orientation = imageOrientationFromString(c.name);
    // The table follows the numbers of the enumeration, which documents store, so reordering
    // either one would change the meaning of saved groups.
    EXPECT_EQ(static_cast<int>(orientation), code++);
    const Eigen::Matrix3d matrix = orientationMatrix(orientation);
    EXPECT_EQ(matrix.row(0).transpose(), c.x) << c.name;
    EXPECT_EQ(matrix.row(1).transpose(), c.y) << c.name;
    // A determinant of 1 fixes the third row as the cross product of the first two. XRightYUp thus
    // has (0, 0, -1) there and is a rotation, not a mirroring.
    EXPECT_EQ(matrix.determinant(), 1) << c.name;
  }
  const test::LogCapture log;
  // Names must match in case; an unknown one is logged and read as XRightYDown.
  EXPECT_EQ(imageOrientationFromString("xrightyup"), ImageOrientation::XRightYDown);
  EXPECT_THAT(log.Text(), testing::HasSubstr("cameraOrientation not support"));
}

}  // namespace
}  // namespace quiltmere::master
