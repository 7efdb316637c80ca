/*
 * Checks how raster productions are cut into parts and submitted. The first test asks
 * computeRasterParts for the parts of hand-made tiles; the others submit through the SDK and look
 * at the job, the tile and the log. Prepare runs before the tests that render, because tiles
 * without a job ID yield no raster parts. The sampling distance in option_ and the image size in
 * rasters_ together set the size of a part.
 */
#include "sdk/production/RasterParts.h"
#include "tests/sdk/production/ProductionFixture.h"

namespace quiltmere::production {
namespace {

class Rasters : public ProductionFixture {
 protected:
  /// The meshes are submitted first, as rasters are made from them.
  void Prepare(Frame frame) {
    Open(frame);
    ASSERT_TRUE(Add(Type::OSGB)->SubmitProductionJob());
    rasters_ = Add(Type::DomDsm, L"Ortho");
    rasters_->SetProductionOption(option_.get());
  }

  // Goes from the handle to the model and computes the parts without submitting anything; value()
  // throws when there is no scope or no result.
  std::vector<RasterPartInfo> Parts() const {
    return computeRasterParts(ProductionScope::Of(*sdk::modelOf(rasters_.get())).value()).value();
  }

  SmartPtr<sdk::Production> rasters_;
  const SmartPtr<sdk::DomDsmProductionOption> option_ = sdk::DomDsmProductionOption::Create();
};

// An image of 50 pixels at 2 units a pixel makes parts of 100 units. West, 150 high, fills rows 0
// and 1 of column 0. East begins at 200, hence column 2, and its end at 250.5 is rounded up to
// 252, the next multiple of 2. Column 1 holds only the waiting tile, which has no job ID, and so
// yields no part.
TEST_F(Rasters, PartsEndOnWholePixelsAndHoldOnlySubmittedTilesThatTheyCut) {
  Prepare(Frame::Enu);
  master::TileList& tiles = R().GetTiles();
  tiles.Clear();
  for (const auto& [name, box] : {std::pair(L"west", BoundingBox3D({0, 0, 0}, {100, 150, 9})),
                                  {L"waiting", BoundingBox3D({100, 0, 0}, {200, 150, 9})},
                                  {L"east", BoundingBox3D({200, 0, 0}, {250.5, 100, 9})}}) {
    tiles.Add(master::Tile::Create(&R()));
    master::Tile& tile = *tiles[tiles.size() - 1];
    tile.SetName(name);
    tile.tileBox = box;
    if (tile.GetName() != L"waiting") tile.SetJobId(std::wstring(L"job"));
  }
  option_->SetSamplingDistance(2);
  rasters_->SetMaxImageSize(50);

  std::vector<std::string> found;
  for (const RasterPartInfo& part : Parts()) {
    ASSERT_EQ(part.Tiles.size(), 1u);
    found.push_back(concat(part.Name, ' ', part.Tiles[0].Name, " to ", part.BoundingBox.max.x(),
                           ',', part.BoundingBox.max.y()));
  }
  EXPECT_THAT(found, ElementsAre("0000_0000 west to 100,100", "0000_0001 west to 100,150",
                                 "0002_0000 east to 252,100"));
}

TEST_F(Rasters, OneJobRendersAllTilesAndThenMerges) {
  Prepare(Frame::Ecef);
  rasters_->SetProductionSrs("EPSG:4326");
  rasters_->SetMaxImageSize(1500);
  option_->SetMergeImage(true);
  option_->SetDOMDefaultData({1, 2, 3});
  ASSERT_TRUE(rasters_->SubmitProductionJob()) << log_.Text();
  // The ground resolution of 2.5 cm, at 111.13 km to the degree.
  EXPECT_NEAR(option_->GetSamplingDistance(), 0.025 / 111130, 1e-8);

  const auto tiles = TilesOf(*rasters_);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0]->GetName(), L"Raster");
  const auto job = JobOf(*tiles[0]);
  float workLoad = 0;
  std::size_t rendered = 0;
  std::set<std::string> covered;
  const job::Task* merging = nullptr;
  for (const auto& [id, task] : job->GetTasks()) {
    // Added before markers are skipped, as the 100 is the sum over all tasks of the job.
    workLoad += task->GetWorkLoad();
    if (task->HasStatus(job::kMarker)) continue;
    const Tree& definition = task->GetProperty().get_child("TaskDefinition");
    if (definition.count("Merge") > 0) {
      merging = task.get();
      continue;
    }
    EXPECT_LE(definition.get_child("Parts").size(), 10u);
    for (const auto& [key, part] : definition.get_child("Parts")) {
      ++rendered;
      // A tile may lie in several parts, so the names go into a set before they are counted.
      for (const auto& tile : part.get_child("Tiles"))
        covered.insert(tile.second.get<std::string>("TileName"));
    }
  }
  EXPECT_NEAR(workLoad, 100, 1e-3);
  EXPECT_EQ(covered.size(), R().GetTiles().size());
  ASSERT_TRUE(merging);
  ASSERT_GT(rendered, 10u);
  const job::Task& marker = *job->GetTask(*merging->GetDependencies().begin());
  // Ten parts go into a task, rounded up: 25 parts would give (25 + 9) / 10 = 3 tasks. The marker
  // depends on each of them, and the merge depends on the marker.
  EXPECT_EQ(marker.GetDependencies().size(), (rendered + 9) / 10);

  Tree definition = merging->GetProperty().get_child("TaskDefinition");
  EXPECT_EQ(definition.get_child("Parts").size(), rendered);
  EXPECT_EQ(outline(definition), "DOMOptions\nParts\nMerge=true\n");
  // `definition` is a copy, so blanking the two values that are not compared as text leaves the
  // job as it was.
  for (const char* key : {"DOMOptions.SamplingDistance", "DOMOptions.InternalSRS"})
    definition.put(key, "...");
  EXPECT_EQ(
      outline(definition.get_child("DOMOptions")),
      concat("OutDir=", results_ / "Ortho",
             "\nSamplingDistance=...\nInternalSRS=...\nReconsSRS=EPSG:32632",
             "\nOrthoSRS=EPSG:4326\nReconsPath=", work_, "\nUnTexturedColor\nNoDataHeight=-9999",
             "\nExportDOM=true\nExportDSM=true\nDown=true\nMerge=false\nOptimizedOrthophoto="
             "false\n"));
  EXPECT_EQ(outline(definition.get_child("DOMOptions.UnTexturedColor")),
            "Red=1\nGreen=2\nBlue=3\n");
}

TEST_F(Rasters, AFailedResubmissionKeepsTheTileOfTheLastJob) {
  Prepare(Frame::Enu);
  ASSERT_TRUE(rasters_->SubmitProductionJob());
  const auto submitted = TilesOf(*rasters_);
  ASSERT_EQ(submitted.size(), 1u);
  const auto job = submitted[0]->GetJobId();
  const auto feedback = submitted[0]->GetJobFeedbackPath();
  ASSERT_TRUE(job && feedback);
  const auto jobs = CountJobs();

  // A negative distance makes this second submission fail. The tile must go on naming the earlier
  // job, or its progress could no longer be asked for.
  option_->SetSamplingDistance(-1);
  EXPECT_FALSE(rasters_->SubmitProductionJob());
  EXPECT_EQ(CountJobs(), jobs);
  const auto kept = TilesOf(*rasters_);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->GetName(), L"Raster");
  EXPECT_TRUE(kept[0]->GetJobId() == job);
  EXPECT_TRUE(kept[0]->GetJobFeedbackPath() == feedback);
  double percent = 0;
  std::vector<sdk::TileJobRunningInfo> infos;
  EXPECT_NE(rasters_->GetProductionJobStatus(percent, infos), sdk::JobStatus::Unknown);
}

TEST_F(Rasters, PartsWithoutASizeAreRefused) {
  Prepare(Frame::Enu);
  const auto jobs = CountJobs();
  // Two negative factors give a positive part side, -5 by -1 being 5, so a check of the product
  // alone would accept them. NaN fails all ordered comparisons, and 1 pixel of 1e-12 would call
  // for a vast number of parts.
  for (const auto& [size, distance] :
       {std::pair(0, 1.0), {-5, 1.0}, {100, -1.0}, {-5, -1.0}, {100, std::nan("")}, {1, 1e-12}}) {
    rasters_->SetMaxImageSize(size);
    option_->SetSamplingDistance(distance);
    EXPECT_FALSE(rasters_->SubmitProductionJob()) << size << ' ' << distance;
    EXPECT_THAT(log_.Take(), HasSubstr("Get DOM Parts Failed"));
  }
  EXPECT_FALSE(Add(Type::DomDsm, L"No option")->SubmitProductionJob());
  EXPECT_THAT(log_.Take(), HasSubstr("production option is NULL"));
  EXPECT_EQ(CountJobs(), jobs);
}

TEST_F(Rasters, NothingToRenderIsRefused) {
  // Open is called in place of Prepare, so no mesh tile has a job when the rasters are requested.
  Open(Frame::Enu);
  const auto jobs = CountJobs();
  rasters_ = Add(Type::DomDsm, L"Ortho");
  rasters_->SetProductionOption(option_.get());
  EXPECT_FALSE(rasters_->SubmitProductionJob());
  EXPECT_THAT(log_.Take(), HasSubstr("[ERROR]"));
  EXPECT_EQ(CountJobs(), jobs);
  EXPECT_FALSE(TilesOf(*rasters_).at(0)->GetJobId());
}

}  // namespace
}  // namespace quiltmere::production
