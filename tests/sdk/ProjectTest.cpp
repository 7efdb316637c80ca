#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

using Projects = ClientFixture;

TEST_F(Projects, ListOnlyOrdinaryBlocks) {
  EXPECT_THAT(project->GetATNames(), IsEmpty());
  MakeBlock();
  EXPECT_EQ(project->CreateAT(L"Block"), nullptr);
  EXPECT_EQ(project->CloneAT(L"_Quiltmere_PhotoGroups_"), nullptr);
  const auto clone = hold(project->CloneAT(L"Block"));
  ASSERT_TRUE(clone);
  EXPECT_THAT(project->GetATNames(), ElementsAre(L"Block", clone->GetName()));

  EXPECT_TRUE(project->RemoveAT(L"Block"));
  EXPECT_EQ(project->GetAT(L"Block"), nullptr);
  EXPECT_EQ(hold(clone->GetPhotoGroups())->GetNumPhotos(), kPhotoCount);
}

TEST_F(Projects, LoadingWritesTheMessageOnlyOnFailure) {
  ASSERT_TRUE(project->Save());
  project = Project::Create();
  std::wstring message;
  EXPECT_FALSE(project->Load(projectDir / "Missing.prj", message));
  EXPECT_THAT(convertUTF16toUTF8(message), HasSubstr("not exist"));

  message = L"untouched";
  EXPECT_TRUE(project->Load(ProjectFile(), message));
  EXPECT_EQ(message, L"untouched");
  EXPECT_EQ(project->GetJobDir(), queue);
}

// Each edit is the first touch of a freshly loaded block, and the only change before the save.
TEST_F(Projects, ASingleEditOfALoadedBlockIsSaved) {
  using Block = AeroTriangulation;
  static const auto options = [](Block& b) { return hold(b.GetATOptions()); };
  static const auto group = [](Block& b) { return hold(b.GetPhotoGroups())->GetPhotoGroups()[0]; };
  static const auto photo = [](Block& b) { return hold(hold(b.GetPhotoGroups())->GetPhoto(3)); };
  static const auto cloud = [](Block& b) {
    return hold(hold(b.GetPointClouds())->GetPointCloud(0));
  };
  const struct {
    const char* what;
    void (*edit)(Block&);
    bool (*isEdited)(Block&);
  } cases[] = {
      {"description", [](Block& b) { b.SetDescription(L"说明"); },
       [](Block& b) { return b.GetDescription() == L"说明"; }},
      {"frame", [](Block& b) { b.SetPositioningType(PositioningType::Geographic); },
       [](Block& b) { return b.IsGeographic(); }},
      {"completed", [](Block& b) { b.SetCompleted(); },
       [](Block& b) {
         double percent;
         return b.GetATJobStatus(percent) == JobStatus::Completed;
       }},
      {"option", [](Block& b) { options(b)->SetAdjustSkew(ATOptions::AdjustKeepStatus::Compute); },
       [](Block& b) {
         return options(b)->GetAdjustSkew() == ATOptions::AdjustKeepStatus::Compute;
       }},
      {"camera", [](Block& b) { group(b)->SetSkew(0.25); },
       [](Block& b) { return group(b)->GetSkew() == 0.25; }},
      {"photo", [](Block& b) { photo(b)->SetPhotoFile(L"/moved/a.jpg"); },
       [](Block& b) { return photo(b)->GetPhotoName() == L"a.jpg"; }},
      {"pose",
       [](Block& b) {
         photo(b)->SetPose({Eigen::Matrix3d::Identity().eval(), Eigen::Vector3d(1, 2, 3)});
       },
       [](Block& b) { return photo(b)->IsValidPose(); }},
      {"no poses", [](Block& b) { hold(b.GetPhotoGroups())->ClearPhotoPoses(); },
       [](Block& b) { return !photo(b)->IsValidPose(); }},
      {"cloud", [](Block& b) { cloud(b)->SetMeanResolution(7); },
       [](Block& b) { return cloud(b)->GetMeanResolution() == 7; }},
      {"scan", [](Block& b) { cloud(b)->GetScans()[0]->SetName(L"east"); },
       [](Block& b) { return cloud(b)->GetScans()[0]->GetName() == L"east"; }},
  };
  Outsider("scans", input);
  hold(project->GetPointClouds())->Import({input / "red.las"}, boost::none, "");
  MakeBlock();
  ASSERT_TRUE(project->Save());

  const auto reloaded = [&] {
    Reopen();
    return hold(project->GetAT(L"Block"));
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.isEdited(*reloaded())) << c.what;
    const auto block = reloaded();
    c.edit(*block);
    EXPECT_TRUE(block->Save()) << c.what;
    EXPECT_TRUE(c.isEdited(*reloaded())) << c.what;
  }
  EXPECT_EQ(hold(reloaded()->GetPhotoGroups())->GetNumPhotos(), kPhotoCount);
}

}  // namespace
}  // namespace quiltmere::test
