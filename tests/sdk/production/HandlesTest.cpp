/*
 * Exercises the production handles a client holds: which tiles and folder a production gets, how
 * restrictions and settings reach the stored block, and what handles answer once the project is
 * gone. Each test starts from a project opened in the fixture's constructor, changes it through
 * reconstruction_ or a production from Add, and compares the handles with the data behind R() or
 * files below results_. Order matters within a test, because the first production added is treated
 * differently from later ones.
 */
#include "tests/sdk/production/ProductionFixture.h"

namespace quiltmere::production {
namespace {

class Handles : public ProductionFixture {
 protected:
  Handles() { Open(); }
};

TEST_F(Handles, FirstProductionSharesTheTilesAndLaterOnesCopyThem) {
  const auto first = Add(Type::OSGB, L"First");
  // Completed before the second production exists, so the later check shows that copied tiles
  // start uncompleted even when their source is done.
  TilesOf(*first).at(0)->SetCompleted(true);
  const auto second = Add(Type::OBJ, L"Second");

  EXPECT_TRUE(R().GetTiles()[0]->completed);
  EXPECT_FALSE(TilesOf(*second).at(0)->IsCompleted());
  EXPECT_EQ(TilesOf(*second).size(), reconstruction_->GetNumberTiles());
  EXPECT_EQ(toPath(first->GetProductionPath()), results_ / "R");
  EXPECT_EQ(toPath(second->GetProductionPath()), results_ / "Second");

  // Names clash regardless of case, so "FIRST" is refused beside "First". Index 1 is then still
  // "Second" and index 2 is past the end, which yields null.
  const SmartPtr<sdk::Production> namesake =
      sdk::Production::Create(reconstruction_.get(), L"FIRST");
  EXPECT_FALSE(reconstruction_->AddProduction(namesake.get()));
  EXPECT_FALSE(reconstruction_->AddProduction(nullptr));
  EXPECT_EQ(SmartPtr<sdk::Production>(reconstruction_->GetProduction(1))->GetName(), L"Second");
  EXPECT_EQ(reconstruction_->GetProduction(2), nullptr);
}

TEST_F(Handles, NoTwoProductionsShareAFolder) {
  const auto first = Add(Type::OSGB, L"First");
  // Stands in for the first production's output; reading it back at the end shows that later
  // additions left it alone.
  test::writeBytes(results_ / "R" / "metadata.xml", "the first production's");
  // Named like its reconstruction, a production gets a folder beside the first one's.
  const SmartPtr<sdk::Production> likeItsReconstruction =
      sdk::Production::Create(reconstruction_.get(), L"R");
  EXPECT_TRUE(reconstruction_->AddProduction(likeItsReconstruction.get()));
  EXPECT_EQ(toPath(likeItsReconstruction->GetProductionPath()), results_ / "R_2");
  const SmartPtr<sdk::Production> later = sdk::Production::Create(reconstruction_.get(), L"A");
  // A name becomes a folder name, so one that climbs out of results_ or nests below it is refused.
  // The refusals do not stop "A" from being added next.
  for (const wchar_t* name : {L"../outside", L"a/b", L".."}) {
    EXPECT_FALSE(reconstruction_->AddProduction(
        SmartPtr<sdk::Production>(sdk::Production::Create(reconstruction_.get(), name)).get()))
        << toUTF8(name);
  }
  EXPECT_TRUE(reconstruction_->AddProduction(later.get()));
  EXPECT_EQ(toPath(later->GetProductionPath()), results_ / "A");
  EXPECT_EQ(test::readBytes(results_ / "R" / "metadata.xml"), "the first production's");
  EXPECT_EQ(SmartPtr<sdk::Production>(reconstruction_->GetProduction(0))->GetName(), L"First");
}

TEST_F(Handles, RestrictionsAreCopiedAndNarrowTheGrid) {
  const auto all = reconstruction_->GetNumberTiles();
  const Eigen::Vector3d centre = R().GetTiles()[0]->tileBox.GetCenter();
  const auto area = square(L"A", centre, 1);
  reconstruction_->SetReconstructionRestrictions({area, nullptr, square(L"a", centre, 2)});
  area->SetName(L"changed");
  EXPECT_GT(all, 1u);
  EXPECT_EQ(reconstruction_->GetNumberTiles(), 1u);

  // Neither call replaces the stored list: an empty one does not clear it, and the same area twice
  // is refused for its repeated name. The two kept are from the first call, with null dropped and
  // "A" and "a" counted as different names.
  reconstruction_->SetReconstructionRestrictions({});
  reconstruction_->SetReconstructionRestrictions({area, area});
  EXPECT_THAT(log_.Text(), HasSubstr("duplicate names"));
  const auto kept = reconstruction_->GetReconstructionRestrictions();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->GetName(), L"A");
  EXPECT_EQ(kept[1]->GetPolygon().GetExternalRing().points.size(), 4u);
}

TEST_F(Handles, SettingsAreStoredWithTheBlock) {
  using Reconstruction = sdk::Reconstruction;
  const Eigen::Vector3d origin = reconstruction_->GetBoundingBox().min;
  reconstruction_->SetTilingMode(Reconstruction::TilingMode::CubicGrid);
  reconstruction_->SetTileSize(120);
  reconstruction_->SetOriginMode(Reconstruction::OriginMode::Custom);
  reconstruction_->SetOrigin(origin);
  reconstruction_->SetGeometryPrecisionMode(Reconstruction::GeometryPrecisionMode::Ultra);
  reconstruction_->SetGeometryDownsamping(2);
  // A negative value is ignored, so 2 is what gets stored.
  reconstruction_->SetGeometryDownsamping(-1);
  const SmartPtr<sdk::LasProductionOption> las = sdk::LasProductionOption::Create();
  Add(Type::LAS)->SetProductionOption(las.get());
  // Set after the option was handed over, yet 0.25 is stored: the production shares the option,
  // whereas restrictions are copied.
  las->SetPointSampling(0.25);
  SaveAndReopen();

  const SmartPtr<Reconstruction> stored = sdk::wrap<Reconstruction>(&R());
  EXPECT_EQ(stored->GetTilingMode(), Reconstruction::TilingMode::CubicGrid);
  EXPECT_EQ(stored->GetTileSize(), 120);
  EXPECT_EQ(stored->GetOrigin(), origin);
  EXPECT_EQ(stored->GetGeometryPrecisionMode(), Reconstruction::GeometryPrecisionMode::Ultra);
  EXPECT_EQ(stored->GetGeometryDownsamping(), 2);
  const auto& option =
      dynamic_cast<master::LasProductionOption&>(*R().GetProductions().at(0)->option);
  EXPECT_EQ(option.pointSampling, 0.25);
  EXPECT_EQ(option.maxImageSize, 8192);
}

TEST_F(Handles, OutliveTheirProjectAndThenFail) {
  const auto production = Add(Type::OSGB);
  // Handles stay callable without their project, but report failure through false, null or empty
  // results.
  project_ = nullptr;

  EXPECT_FALSE(production->SubmitProductionJob());
  EXPECT_EQ(sdk::Production::Create(reconstruction_.get(), L"Late"), nullptr);
  EXPECT_THAT(production->GetProductionPath(), IsEmpty());
  EXPECT_EQ(TilesOf(*production).at(0)->GetJobFeedbackPath().value(), Path());
}

}  // namespace
}  // namespace quiltmere::production
