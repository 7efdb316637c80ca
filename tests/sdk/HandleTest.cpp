/*
 * Checks the lifetime rules of the reference-counted objects that a client holds. Copies of an
 * object share its content but count their own references, and handles stay usable after the
 * project and block they came from are released, with calls that need the owner failing instead of
 * crashing. Null arguments are refused with a false or null result, or with a line in the log
 * where the call returns nothing. The last test pins down how much a failed creation writes to the
 * log.
 */
#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

using Handles = ClientFixture;

TEST_F(Handles, CopiesShareTheObjectButNotTheCount) {
  SmartPtr<ControlPoint> point = ControlPoint::Create();
  // Copies the object itself and not the handle, so the new object starts with a count of its own.
  const SmartPtr<ControlPoint> copy = new ControlPoint(*point);
  const SmartPtr<ControlPoint> assigned = ControlPoint::Create();
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a second count on the object
  const SmartPtr<ControlPoint> secondReference = assigned;
  *assigned = *point;
  *assigned = *secondReference;
  // The name is set after the copies were made, so they can show it only by sharing the content.
  // Among the assignments above is one of the object to itself, which has to leave that content
  // intact.
  point->SetName(L"shared");
  point.reset();

  EXPECT_EQ(copy->GetName(), L"shared");
  EXPECT_EQ(assigned->GetName(), L"shared");
  // A copied count would show here: the copy has one handle, and the assigned object has two,
  // although it took its content from an object with one.
  EXPECT_EQ(copy->referenceCount(), 1);
  EXPECT_EQ(assigned->referenceCount(), 2);
}

TEST_F(Handles, OutliveTheirOwnersAndThenFailSafely) {
  auto block = MakeBlock();
  const auto groups = hold(block->GetPhotoGroups());
  const auto manager = hold(block->GetControlPointsManager());
  const auto clouds = hold(project->GetPointClouds());
  // The scan has to exist, so that the import below fails for want of a project and not for want
  // of a file.
  Outsider("scans", input);
  // Releases the project while the block, its groups, the manager and the clouds are still held.
  project.reset();

  double percent = 0;
  EXPECT_FALSE(block->SumbitATJob());
  EXPECT_EQ(block->GetATJobStatus(percent), JobStatus::Unknown);
  EXPECT_FALSE(block->Save());
  EXPECT_FALSE(clouds->Import({input / "red.las"}, boost::none, ""));
  // The manager and the groups now outlive the block too. What they do needs neither owner, so the
  // calls below succeed.
  block.reset();

  std::vector<SmartPtr<ControlPoint>> points;
  EXPECT_TRUE(manager->ParseControlPoints(wide(input / "points.xml"), points));
  EXPECT_EQ(groups->GetNumPhotos(), kPhotoCount);
  EXPECT_TRUE(
      groups->AddPhotoGroup(hold(PhotoGroup::Create(groups.get(), CameraType::Fisheye)).get()));
  // Neither the refused save nor the refused job may have created the project's folder.
  EXPECT_FALSE(fs::exists(projectDir));
}

TEST_F(Handles, NullArgumentsAreRefused) {
  const auto block = hold(project->CreateAT(L"Block"));
  const auto groups = hold(block->GetPhotoGroups());
  // These two setters return nothing, so the log is the only place to see a refusal.
  block->SetAtOptions(nullptr);
  block->SetPointClouds(nullptr);

  EXPECT_THAT(log.Text(), HasSubstr("pointClouds is NULL"));
  EXPECT_EQ(hold(block->GetATOptions())->Clone(nullptr), nullptr);
  EXPECT_FALSE(block->AddControlPoint(nullptr));
  EXPECT_FALSE(groups->AddPhotoGroup(nullptr));
  EXPECT_EQ(PhotoGroup::Create(nullptr, CameraType::Perspective), nullptr);
  EXPECT_FALSE(hold(PhotoGroup::Create(groups.get(), CameraType::Perspective))->AddPhoto(nullptr));
  EXPECT_EQ(SRSTransformation::Create(nullptr, nullptr), nullptr);
  // The refused null has not replaced the block's clouds: there is still an object to ask, with 0
  // points.
  EXPECT_EQ(hold(block->GetPointClouds())->GetNumPoints(), 0u);
}

TEST_F(Handles, AFailedCreationWritesOneErrorLine) {
  const auto options = hold(hold(project->CreateAT(L"Block"))->GetATOptions());
  // Empties the log, so that what creating the block wrote is not counted below.
  log.Take();
  EXPECT_EQ(options->Clone(nullptr), nullptr);
  EXPECT_EQ(POSReader::Create(wide(folder / "missing.txt")), nullptr);
  // The expression must match the whole text and its wildcards stop at a line break, so exactly
  // two lines pass: one for each failed call.
  EXPECT_THAT(log.Take(),
              testing::MatchesRegex("\\[ERROR\\][^\n]*\n\\[ERROR\\][^\n]*missing.txt\n"));
}

}  // namespace
}  // namespace quiltmere::test
