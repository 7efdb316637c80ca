/*
 * Checks what a production takes from its reconstruction and what it keeps for itself: region,
 * name, tiles, output folder and the origin of its coordinates. A production is created by the
 * reconstruction but is listed there only after AddProduction, so many tests work on an unlisted
 * one. Its origin is worked out when GetSRSOrigin is called and is then kept in `srsOrigin`, so
 * the order in which a test changes the region, the system and the origin matters.
 */
#include "tests/master/reconstruction/ReconstructionFixture.h"

namespace quiltmere::master {
namespace {

class ProductionTest : public ReconstructionFixture {
 protected:
  ProductionTest() { AddSurvey(); }
  RefPtr<Production> Make(const std::wstring& name) const {
    return R().CreateProduction(name, ProductionRegion::UseBoundingBox);
  }
};

TEST_F(ProductionTest, NeedsARegionAndANameOfItsOwn) {
  EXPECT_TRUE(R().AddProduction(Make(L"Église").get()));
  // The names differ only in case, and the comparison must ignore that for accented letters too.
  EXPECT_FALSE(R().AddProduction(Make(L"éGLISE").get()));

  AeroTriangulation* empty = project_->CreateAT(L"Empty");
  const RefPtr<Reconstruction> nothing = Reconstruction::Create(L"N", empty);
  ASSERT_TRUE(nothing);
  // A block without a survey has no bounding box to offer, so no production comes back.
  EXPECT_EQ(nothing->CreateProduction(L"P", ProductionRegion::UseBoundingBox), nullptr);
}

TEST_F(ProductionTest, CopiedTilesHaveNoJob) {
  Tile& tile = *R().GetTiles()[0];
  tile.SetJobId(std::wstring(L"first"));
  // The first id stays behind as the original one when a second replaces it.
  tile.SetJobId(std::wstring(L"second"));
  tile.jobFeedbackPath = L"second.fb";
  tile.completed = true;
  tile.runHost = tile.lastUpdateTime = L"text";
  EXPECT_EQ(tile.GetOriginalJobId().value_or(L""), L"first");
  // The feedback path is stored relative to the tile's own job folder and completed on request.
  EXPECT_EQ(tile.GetJobFeedbackPath(),
            folder_ / "Project/Intermediate/Job/Survey/R" / toPath(tile.GetName()) / "second.fb");
  const RefPtr<Tile> clone = tile.Clone();
  // A clone keeps the present job and its state but not the original id.
  EXPECT_TRUE(clone->GetJobId() && clone->completed && !clone->GetOriginalJobId());

  const RefPtr<Production> production = Make(L"P");
  // Unlike Clone, this drops everything about the job and keeps the tile's identity, its GUID. The
  // source tile must stay as it was.
  production->ResetTilesFromReconstruction();
  const Tile& copy = *production->tiles[0];
  EXPECT_EQ(copy.GetGUID(), tile.GetGUID());
  EXPECT_FALSE(copy.GetJobId() || copy.jobFeedbackPath || copy.completed);
  EXPECT_EQ(copy.runHost + copy.lastUpdateTime, L"");
  EXPECT_TRUE(tile.completed);
}

TEST_F(ProductionTest, ItsFolderStaysInsideTheProject) {
  const RefPtr<Production> production = Make(L"P");
  production->SetProductionPath(L"Project\\Result/P");
  // A default production answers with the reconstruction's result folder, whatever path was set.
  // The path counts once the flag is off, with backslashes read as separators.
  EXPECT_EQ(production->GetProductionPath(), results_);
  production->isDefaultProduction = false;
  EXPECT_EQ(production->GetProductionPath(), folder_ / "Project/Result/P");
  for (const wchar_t* path :
       {L"", L".", L"./", L"a/..", L"a/../", L"../P", L"a\\..\\..\\P", L"/tmp/P", L"C:\\P"}) {
    // An empty path is the answer when the setting is absolute, has a drive letter, leads out of
    // the project or comes back to the project folder itself. The steps have to be resolved first:
    // `a\..\..\P` starts inside but ends at `../P`.
    production->SetProductionPath(path);
    EXPECT_EQ(production->GetProductionPath(), Path()) << concat(path);
  }
}

// Two reconstructions made under one name before either is listed are given one folder; the one
// listed second moves to another, and the outputs of its productions must go with it.
TEST_F(ProductionTest, OutputsFollowAReconstructionThatMustTakeOtherFolders) {
  const auto produce = [](Reconstruction& reconstruction, const std::wstring& name) {
    const RefPtr<Production> production =
        reconstruction.CreateProduction(name, ProductionRegion::Empty);
    production->isDefaultProduction = true;
    production->SetProductionPath(
        reconstruction.FindFreeProductionPath(reconstruction.GetFolderName()));
    return reconstruction.AddProduction(production.get());
  };
  const RefPtr<Reconstruction> late = Reconstruction::Create(L"T", &Survey());
  const RefPtr<Reconstruction> early = Reconstruction::Create(L"T", &Survey());
  ASSERT_TRUE(late && early);
  ASSERT_TRUE(Survey().AddReconstruction(early.get()));
  // The new name sets the two apart, while the folder that `early` took on being listed stays in
  // use.
  early->SetName(L"Early");
  // `late` is not listed yet, so its production gets a path under the folder name that `late` is
  // about to lose.
  ASSERT_TRUE(produce(*early, L"P") && produce(*late, L"P"));
  ASSERT_TRUE(Survey().AddReconstruction(late.get()));
  SaveAndReopen();

  std::set<Path> outputs;
  for (const auto& reconstruction : Survey().GetReconstructions()) {
    // The fixture's own reconstruction R has no productions.
    if (reconstruction->GetProductions().empty()) continue;
    SCOPED_TRACE(toUTF8(reconstruction->GetName()));
    const Path output = reconstruction->GetProductions()[0]->GetProductionPath();
    EXPECT_EQ(output.parent_path(), reconstruction->GetReconstructionResultPath());
    outputs.insert(output);
  }
  // Two different paths show that neither production would write over the other's output.
  EXPECT_EQ(outputs.size(), 2u);
}

TEST_F(ProductionTest, ItsOriginIsTheRegionsCentreWhereThatIsFinite) {
  const RefPtr<Production> production = Make(L"P");
  // A local system has no origin to give. In EPSG:4326 x is the longitude, so the survey near 45
  // north and 7 east gives x = 7 and y = 45.
  production->productionSrs = "enu:45,7";
  EXPECT_FALSE(production->GetSRSOrigin());
  production->productionSrs = "EPSG:4326";
  ASSERT_TRUE(production->GetSRSOrigin());
  EXPECT_NEAR(production->srsOrigin->x(), 7, 1e-3);
  EXPECT_NEAR(production->srsOrigin->y(), 45, 1e-3);

  // The stored origin is cleared so that it is worked out again, now from a region too far away to
  // convert into finite coordinates.
  production->srsOrigin.reset();
  R().SetBoundingBox({{1e30, 1e30, 0}, {2e30, 2e30, 1}});
  EXPECT_FALSE(production->GetSRSOrigin());
}

TEST_F(ProductionTest, WithoutASystemOfItsOwnItsOriginIsInTheReconstructions) {
  const RefPtr<Production> production = Make(L"P");
  BoundingBox3D region;
  ASSERT_TRUE(R().GetBoundingBox(region));
  ASSERT_EQ(R().GetSpatialReference(), "EPSG:32632");
  // Beyond 2^22 m a float steps by half a metre.
  ASSERT_GT(region.min.y(), 4194304);
  ASSERT_TRUE(production->GetSRSOrigin());
  const Eigen::Vector3d origin = *production->GetSRSOrigin();
  // An origin that passed through a float could be off by up to a quarter of a metre in y. With
  // seven digits before the point, ten significant digits leave three decimals; rounding to these
  // moves a coordinate by at most 0.0005 m, which stays within the limit.
  EXPECT_LT((origin - region.GetCenter()).norm(), 0.001);
  // Scene files write ten significant digits, and must declare this very point.
  for (const double coordinate : origin) {
    EXPECT_EQ(parseNumber<double>(formatGeneral(coordinate, 10)), coordinate);
  }

  // An origin that was found belongs to the system it was found in, so a new system calls for a
  // new one.
  production->productionSrs = "EPSG:4326";
  ASSERT_TRUE(production->GetSRSOrigin());
  EXPECT_NEAR(production->srsOrigin->x(), 7, 1e-3);
  EXPECT_NEAR(production->srsOrigin->y(), 45, 1e-3);

  const Eigen::Vector3d own(1, 2, 3);
  production->SetSRSOrigin(own);
  production->productionSrs = "EPSG:3857";
  // An origin set by the client is kept unchanged under another system, until boost::none clears
  // it.
  EXPECT_EQ(production->GetSRSOrigin(), own);
  production->SetSRSOrigin(boost::none);
  production->productionSrs = "ENU:45,7";
  EXPECT_FALSE(production->GetSRSOrigin());
}

TEST_F(ProductionTest, ItsDocumentTellsAFoundOriginFromTheClientsOwn) {
  const RefPtr<Production> found = Make(L"Found");
  const RefPtr<Production> own = Make(L"Own");
  ASSERT_TRUE(found->GetSRSOrigin());
  own->SetSRSOrigin(Eigen::Vector3d(1, 2, 3));
  for (const RefPtr<Production>& production : {found, own}) {
    Tree document;
    writeTree(document, *production);
    const RefPtr<Production> read = new Production(&R(), production->GetName());
    ASSERT_TRUE(readTree(document, *read));
    // Both kinds read back alike at first. Only the change of system below tells them apart: the
    // found origin is worked out again and gives 7, the client's own stays at 1.
    EXPECT_EQ(read->GetSRSOrigin(), production->srsOrigin);
    read->productionSrs = "EPSG:4326";
    ASSERT_TRUE(read->GetSRSOrigin());
    const double expectedX = production == own ? 1 : 7;
    EXPECT_NEAR(read->srsOrigin->x(), expectedX, 1e-3) << concat(production->GetName());
  }
}

using LocalProduction = ReconstructionFixture;

TEST_F(LocalProduction, HasItsOriginInTheBlocksOwnCoordinates) {
  AddSurvey(Frame::Enu);
  const RefPtr<Production> production =
      R().CreateProduction(L"P", ProductionRegion::UseBoundingBox);
  // The box is set after the production was made, so the centre must be taken at the time of the
  // call. The comparison is exact: (512000 + 512100) / 2 = 512050 needs no rounding.
  R().SetBoundingBox({{512000, 5012000, 10}, {512100, 5012080, 30}});
  ASSERT_TRUE(production->GetSRSOrigin());
  EXPECT_EQ(*production->GetSRSOrigin(), Eigen::Vector3d(512050, 5012040, 20));
}

}  // namespace
}  // namespace quiltmere::master
