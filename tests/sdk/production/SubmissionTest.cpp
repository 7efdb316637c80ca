/*
 * Checks what a submission puts into the queue and the project, and what it leaves behind when it
 * fails. A production is configured and submitted, then examined from the engine's side: JobOf and
 * TaskOf read a tile's job, the queue tells which jobs are planned or cancelled, and the output
 * folder shows the scene files. Many failures are provoked by a file where a folder is needed, or
 * a folder where a file is. Together the tests pin an order: the check of the system, the index
 * and the saved block come before the first job.
 */
#include <boost/filesystem/operations.hpp>

#include "job/FeedbackFile.h"
#include "tests/sdk/production/ProductionFixture.h"

namespace quiltmere::production {
namespace {

namespace fs = boost::filesystem;
using Submission = ProductionFixture;

TEST_F(Submission, TellsTheEngineAllAboutItsTile) {
  Open();
  reconstruction_->SetReconstructionRestrictions(
      {square(L"Site", reconstruction_->GetBoundingBox().min, 100)});
  const auto production = Add(Type::Cesium);
  // 3D Tiles are geocentric, and take the client's origin along.
  const Eigen::Vector3d origin(512345.25, 4987654.5, 301.75);
  production->SetProductionSrs("EPSG:32632");
  production->SetSRSOrigin(origin);
  production->SetMaxImageSize(2048);
  production->SetTextureQuality(75);
  const auto tile = TilesOf(*production).at(0);
  tile->SetResetMode(sdk::Tile::TileResetMode::DeepClear);
  tile->SetJobPriority(sdk::JobPriority::High);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();

  const auto job = JobOf(*tile);
  const job::Task& task = *job->GetTasks().begin()->second;
  EXPECT_EQ(job->GetJobPriority(), sdk::JobPriority::High);
  EXPECT_EQ(static_cast<int>(task.GetType()), 6);
  EXPECT_EQ(task.GetMessage(), L"Starting Tile:" + tile->GetName());
  EXPECT_EQ(task.GetProperty().get<std::string>("TaskDefinition.JobDefinition.<xmlattr>.Version"),
            "1.0");
  EXPECT_EQ(task.GetProperty().get<std::string>("TaskDefinition.Project.AT.ResultPath"),
            (folder_ / "Project/Result/AeroTriangulation/Survey").string());

  Tree node = TaskOf(*tile);
  const std::string name = concat(tile->GetName());
  const std::string work = (work_ / name).string();
  // The mesh has a local frame at latitude 44 or 45 and longitude 6 or 7. Only this form is
  // checked; the digits are then blanked, so that the rest can be compared as one text.
  EXPECT_THAT(node.get<std::string>("MeshSRS"),
              testing::MatchesRegex(R"(ENU:4[45][.0-9]*,[67][.0-9]*)"));
  node.put("MeshSRS", "...");
  // The outline keeps the order of the children, so a key that is added, dropped or moved fails
  // the comparison.
  EXPECT_EQ(
      outline(node),
      concat("TileName=", name, "\nTileReset=DeepClear\nReconSRS=EPSG:32632\nOutputSRS=EPSG:4978",
             "\nMeshSRS=...\nResultPath=", work, "\nPublishPath=", output_ / name,
             "\nCachePath=", work_.parent_path() / "Cache",
             "\nImageCachePath=", folder_ / "Project/Intermediate/IP", "\nViewPath=", work,
             "/camera.bin\nGraphViewPath=", work, "/matchpairs.bin\nMVSOption\n"));
  // A line without "=" is a node with children. ClipPolygons, for one, would read "ClipPolygons="
  // if it were empty.
  EXPECT_EQ(outline(node.get_child("MVSOption")),
            "Resolution=0\nNeedCloseMesh=false\nCompress=false\nRegion\nOverlappingRegion\n"
            "MaxTextureSize=2048\nPrecisionMode=2\nUnTexturedColor\nDownsampingMipMap=0\n"
            "DownsampingMipMap_Texture=0\nClipPolygons\nOrigin\nLodMeshOptions\n");
  const Eigen::Vector3d inTask(node.get<double>("MVSOption.Origin.X"),
                               node.get<double>("MVSOption.Origin.Y"),
                               node.get<double>("MVSOption.Origin.Z"));
  // The task holds the origin in the output system: the client's UTM coordinates come out
  // earth-centred, to within 1 mm.
  EXPECT_LT((inTask - transformByProj("EPSG:32632", "EPSG:4978", origin)).norm(), 1e-3);
  // The client's own choice stays, for a later format of another system.
  EXPECT_EQ(production->GetProductionSrs(), std::string("EPSG:32632"));
  EXPECT_EQ(production->GetSRSOrigin(), boost::make_optional(origin));
  EXPECT_EQ(node.get<double>("MVSOption.OverlappingRegion.MaxY"),
            tile->GetTileOverlapBoundingBox().max.y());
  // From 100 m up, with a focal length of 4000 pixels, ten pixels are 0.25 m.
  EXPECT_EQ(outline(node.get_child("MVSOption.LodMeshOptions")),
            concat("TileOverlap=0.25\nSkirt=0\nConstraintForceFlatten=false\nTextureQuality=75\n"
                   "LodType=3\nFormat=3\nGeometryErrorFactor=1\nscene_json=",
                   output_ / "3dtiles.json", "\nTileCount=0\nLODSize=2\n"));
  // These lie ready before an engine starts; ViewPath and GraphViewPath in the task name the first
  // two.
  EXPECT_THAT(test::namesIn(work), ElementsAre("camera.bin", "matchpairs.bin", "photos.txt"));
}

TEST_F(Submission, AFormatSwitchedFrom3DTilesIsWrittenInTheReconstructionsSystem) {
  Open();
  const auto production = Add(Type::Cesium);
  const auto tile = TilesOf(*production).at(0);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();
  EXPECT_EQ(TaskOf(*tile).get<std::string>("OutputSRS"), "EPSG:4978");
  // The geocentric system goes into the task alone. Were it stored in the production, the OSGB
  // submission below would take it over.
  EXPECT_EQ(production->GetProductionSrs(), boost::none);

  production->SetDataType(Type::OSGB);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();
  const Tree task = TaskOf(*tile);
  EXPECT_EQ(task.get<std::string>("OutputSRS"), "EPSG:32632");
  // The origin is the middle of the region, a point of the survey's zone.
  const Eigen::Vector3d origin(task.get<double>("MVSOption.Origin.X"),
                               task.get<double>("MVSOption.Origin.Y"),
                               task.get<double>("MVSOption.Origin.Z"));
  EXPECT_LT((origin - reconstruction_->GetBoundingBox().GetCenter()).norm(), 0.01);
  EXPECT_THAT(test::readBytes(output_ / "metadata.xml"), HasSubstr("<SRS>EPSG:32632</SRS>"));
}

TEST_F(Submission, ASystemThatNoTileCouldBeWrittenInIsRefusedBeforeAnythingIsWritten) {
  Open();
  // The geoid grid of the compound system is not installed here; I3S names its systems by UTM
  // codes or those of WGS 84.
  const struct {
    Type type;
    const char* system;
    const char* line;
  } cases[] = {{Type::OSGB, "EPSG:25832+7837", "system cannot be made"},
               {Type::S3M, "EPSG:25832+7837", "system cannot be made"},
               {Type::I3S, "EPSG:2056", "Write Scene, invalid SRS:EPSG:2056"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    // Naming the production by the number of its type gives each case an output folder of its own,
    // so the check for an empty folder sees only this case.
    const std::wstring name = std::to_wstring(static_cast<int>(c.type));
    const auto production = Add(c.type, name);
    production->SetProductionSrs(c.system);
    const Path folder = toPath(production->GetProductionPath());
    // Emptied first, so that the lines found afterwards come from this submission.
    log_.Take();
    EXPECT_FALSE(production->SubmitProductionJob());
    EXPECT_THAT(log_.Take(), testing::AllOf(HasSubstr("[ERROR]"), HasSubstr(c.line)));
    EXPECT_FALSE(TilesOf(*production).at(0)->GetJobId());
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder)) << folder;
  }
  EXPECT_EQ(CountJobs(), 0u);
}

TEST_F(Submission, EveryFormatGetsItsCodeAndItsSceneFiles) {
  // Each row gives the two codes expected in the task and one file expected in the production's
  // folder. The last row is a type outside the known ones; it gets the same codes as OSGB, 1 and
  // 3.
  const struct {
    Type type;
    int format;
    int lodType;
    const char* file;
  } cases[] = {{Type::OSGB, 1, 3, "metadata.xml"},
               {Type::Cesium, 3, 3, "3dtiles.json"},
               {Type::LAS, 4, 3, "metadata.xml"},
               {Type::FBX, 9, 0, "metadata.xml"},
               {Type::OBJ, 2, 0, "metadata.xml"},
               {Type::CesiumGlobal, 5, 3, "tileset.json"},
               {Type::I3S, 6, 3, "3dSceneLayer.json"},
               {Type::S3M, 7, 3, "3dtiles.scp"},
               {Type::FastOrthoMosaic, 8, 3, "metadata.xml"},
               {Type::DAE, 10, 0, "metadata.xml"},
               {Type::ThreeMX, 11, 3, "Data/Production.3mxb"},
               {Type{99}, 1, 3, "metadata.xml"}};
  for (const Frame frame : {Frame::Ecef, Frame::Enu}) {
    // The handles are let go before the project's folder is deleted and Open builds a new project
    // in the other frame.
    reconstruction_ = nullptr;
    project_ = nullptr;
    fs::remove_all(folder_.Path());
    Open(frame);
    for (const auto& c : cases) {
      SCOPED_TRACE(concat(static_cast<int>(c.type), frame == Frame::Enu ? " local" : ""));
      const auto production = Add(c.type, std::to_wstring(static_cast<int>(c.type)));
      production->SetProductionSrs(c.type == Type::I3S ? "EPSG:32632+5773" : "EPSG:32632");
      std::vector<SmartPtr<sdk::Tile>> one{TilesOf(*production).at(0)};
      production->SetTiles(one);

      // A block without a system has no place on the earth, where these formats put their models.
      const bool onTheEarth =
          c.type == Type::I3S || c.type == Type::Cesium || c.type == Type::CesiumGlobal;
      // With an earth-centred block all 12 rows succeed; with a local one the three formats above
      // are refused, which leaves 9.
      const bool possible = frame == Frame::Ecef || !onTheEarth;
      log_.Take();
      ASSERT_EQ(production->SubmitProductionJob(), possible) << log_.Text();
      ASSERT_EQ(one[0]->GetJobId().has_value(), possible);
      if (!possible) {
        EXPECT_THAT(log_.Text(), HasSubstr("[ERROR]"));
        EXPECT_FALSE(fs::exists(toPath(production->GetProductionPath()) / c.file)) << c.file;
        continue;
      }
      const Tree task = TaskOf(*one[0]);
      const Path folder = toPath(production->GetProductionPath());
      EXPECT_EQ(task.get<int>("MVSOption.LodMeshOptions.Format"), c.format);
      EXPECT_EQ(task.get<int>("MVSOption.LodMeshOptions.LodType"), c.lodType);
      EXPECT_EQ(task.count("MeshSRS"), frame == Frame::Ecef);
      // Comparing two truth values states both halves at once: CesiumGlobal publishes into the
      // production's folder itself, and no other format here does.
      EXPECT_EQ(task.get<std::string>("PublishPath") == folder, c.type == Type::CesiumGlobal);
      EXPECT_EQ(task.get_child("MVSOption.LodMeshOptions").count("TilePath"), c.type == Type::I3S);
      EXPECT_TRUE(fs::exists(folder / c.file)) << c.file;
      EXPECT_EQ(fs::exists(folder / "Cesium/index.html"),
                c.type == Type::Cesium && frame == Frame::Ecef);
    }
  }
}

TEST_F(Submission, RanksTilesFromTheCentreAndRemembersTheirJobs) {
  Open();
  const auto production = Add(Type::OSGB);
  auto tiles = TilesOf(*production);
  const Eigen::Vector3d centre = reconstruction_->GetBoundingBox().GetCenter();
  // Squared distances rank like the distances themselves. The stable sort leaves tiles at equal
  // distance in the production's order, which the ranks in the job IDs have to match.
  std::stable_sort(tiles.begin(), tiles.end(), [&](const auto& a, const auto& b) {
    return (a->GetTileBoundingBox().GetCenter() - centre).squaredNorm() <
           (b->GetTileBoundingBox().GetCenter() - centre).squaredNorm();
  });
  ASSERT_GT(tiles.size(), 3u);
  tiles[1]->SetSelectedToSubmit(false);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();

  EXPECT_EQ(CountJobs(), tiles.size() - 1);
  EXPECT_FALSE(tiles[1]->GetJobId());
  // A tile that is left out still uses up its rank: with tiles[1] unselected, the ID of tiles[2]
  // holds "_00002_" and not "_00001_".
  for (const std::size_t rank : {std::size_t{0}, std::size_t{2}, tiles.size() - 1}) {
    EXPECT_THAT(
        concat(*tiles[rank]->GetJobId()),
        HasSubstr(concat("Survey_R", formatString("_%05zu_", rank), tiles[rank]->GetName())));
  }
  // After reopening, the model comes from the saved project, so the job IDs are shown to be stored
  // and not only held in memory.
  Reopen();
  const master::TileList& list = R().GetProductions().at(0)->tiles;
  const auto* stored =
      master::findNamed(std::vector(list.begin(), list.end()), tiles[0]->GetName());
  EXPECT_EQ(stored->GetJobId().value(), *tiles[0]->GetJobId());
  EXPECT_TRUE(fs::exists(stored->GetJobFeedbackPath()));
}

// The jobs that went out before a submission failed are cancelled when the tiles are submitted
// again: each tile then has one job in the queue, and the queue holds no job that no tile names.
TEST_F(Submission, AfterOneThatFailedHalfWayLeavesOneJobForEachTile) {
  Open();
  const auto production = Add(Type::OSGB);
  auto tiles = TilesOf(*production);
  ASSERT_GE(tiles.size(), 4u);
  const Eigen::Vector3d centre = reconstruction_->GetBoundingBox().GetCenter();
  // Jobs go out from the centre outwards, so the farthest tile comes last. A file in place of its
  // job folder stops the submission when other jobs are already in the queue.
  const auto farthest =
      std::max_element(tiles.begin(), tiles.end(), [&](const auto& a, const auto& b) {
        return (a->GetTileBoundingBox().GetCenter() - centre).squaredNorm() <
               (b->GetTileBoundingBox().GetCenter() - centre).squaredNorm();
      });
  const Path inTheWay =
      folder_ / "Project/Intermediate/Job/Survey/R" / toPath((*farthest)->GetName());
  test::writeBytes(inTheWay, "in the way");
  EXPECT_FALSE(production->SubmitProductionJob());
  // Without jobs from the first attempt, the rest of the test would have nothing to cancel.
  ASSERT_GT(CountJobs(), 0u) << "no job went out before the failure";
  fs::remove(inTheWay);
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();

  std::map<std::wstring, job::Status> jobs;
  ASSERT_TRUE(queue_->GetJobIds(jobs, job::kAnyStatus));
  std::set<std::wstring> named, unfinished;
  for (const auto& tile : tiles) named.insert(*tile->GetJobId());
  for (const auto& [id, status] : jobs) {
    if (status == job::kPlanned) unfinished.insert(id);
    // A job that no tile names is left from the first attempt. The queue's listing and the job's
    // feedback must both call it cancelled.
    if (!named.count(id)) {
      EXPECT_EQ(status, job::kCancelled) << id;
      job::JobFeedbackRecord record;
      ASSERT_TRUE(queue_->GetJobFeedback(id, record));
      EXPECT_EQ(record.status, job::kCancelled) << id;
    }
  }
  // Equal sets mean that the job of each tile is planned and that no other job is.
  EXPECT_EQ(unfinished, named);
}

// Another user's project names its block, reconstruction and tiles alike, and its submission in the
// same second took the ID that this tile's block had recorded before this one's submission was cut
// off. Submitting again cancels no job of that other project.
TEST_F(Submission, CancelsNoJobOfAnotherProjectUnderTheIdThatATileRecorded) {
  Open();
  const auto production = Add(Type::OSGB);
  const SmartPtr<sdk::Tile> tile = TilesOf(*production).at(0);
  // The tile's job is cut off before it goes out, and another user's job gets its ID.
  const auto giveItsIdToAnother = [&] {
    const std::wstring id = *tile->GetJobId();
    // Removing the job's file frees the ID in the queue, while the tile still records it.
    const Path cutOff = queue_->GetLayout().Locate(id, job::kPlanned)->path / concat(id, ".work");
    EXPECT_TRUE(fs::remove(cutOff));
    const job::ProjectLocation theirs{folder_.Path().parent_path() / "other user",
                                      toPath(L"Survey/R/" + tile->GetName())};
    // The other project has the same sub-path and another root, so the ID and the sub-path alone
    // cannot tell the jobs apart. The feedback path returned below is made from the root as well,
    // and does.
    const RefPtr<job::Connection> connection =
        job::Connection::Create({{job::Connection::kServer, toWide(theirs.path)},
                                 {job::Connection::kItem, toWide(theirs.subPath)},
                                 {job::Connection::kDescription, L"RT"},
                                 {job::Connection::kKeepJobID, L""}});
    const RefPtr<job::Job> their = job::Job::Create();
    their->AddTask(job::Task::Create(Tree(), job::TaskType::Production));
    std::wstring given;
    EXPECT_TRUE(
        queue_->SubmitJob(connection.get(), id, their.get(), job::JobPriority::High, given));
    return job::FeedbackFilePath(id, theirs);
  };
  const auto statusOf = [&](const Path& feedback) {
    job::JobFeedbackRecord record;
    EXPECT_TRUE(queue_->GetJobFeedbackByPath(feedback, record));
    return record.status;
  };

  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();
  const std::wstring first = *tile->GetJobId();
  const Path firstTheirs = giveItsIdToAnother();
  // The recorded ID now belongs to the other project's job, so this submission has to take a new
  // ID and leave that job planned.
  ASSERT_TRUE(production->SubmitProductionJob()) << log_.Text();
  EXPECT_NE(*tile->GetJobId(), first);
  EXPECT_EQ(statusOf(firstTheirs), job::kPlanned);

  // Removing the reconstruction cancels its own jobs, and only those.
  const Path secondTheirs = giveItsIdToAnother();
  ASSERT_TRUE(TilesOf(*production).size() > 1);
  // The second tile's job is still the project's own. Finding it among the cancelled ones shows
  // that the removal did cancel jobs, and that the other two were spared by choice.
  const std::wstring own = *TilesOf(*production).at(1)->GetJobId();
  const SmartPtr<sdk::AeroTriangulation> block = sdk::wrap<sdk::AeroTriangulation>(&Survey());
  ASSERT_TRUE(block->RemoveReconstruction(L"R")) << log_.Text();
  EXPECT_EQ(statusOf(firstTheirs), job::kPlanned);
  EXPECT_EQ(statusOf(secondTheirs), job::kPlanned);
  EXPECT_TRUE(queue_->GetLayout().Locate(own, job::kCancelled)) << log_.Text();
}

TEST_F(Submission, NoJobGoesOutWhenWhatTheEnginesNeedIsMissing) {
  Open();
  const auto production = Add(Type::S3M);
  const Path tileFolder = work_ / toPath(TilesOf(*production).at(0)->GetName());
  for (const Path& obstacle :
       {tileFolder / "camera.bin", output_ / "metadata.xml", output_ / "3dtiles.scp"}) {
    fs::remove(obstacle);
    // A folder with something in it can neither be opened for writing as a file nor be replaced by
    // renaming a file onto it.
    fs::create_directories(obstacle / "occupied");
    EXPECT_FALSE(production->SubmitProductionJob()) << obstacle;
    fs::remove_all(obstacle);
  }
  production->SetProductionSrs("not a system");
  EXPECT_FALSE(production->SubmitProductionJob());

  const auto mosaic = Add(Type::FastOrthoMosaic, L"Mosaic");
  EXPECT_FALSE(mosaic->SubmitProductionJob());
  EXPECT_THAT(log_.Text(), HasSubstr("build task property failed:"));
  EXPECT_EQ(CountJobs(), 0u);
}

TEST_F(Submission, TheIndexIsThereBeforeTheFirstJobIsOffered) {
  Open();
  const auto production = Add(Type::CesiumGlobal);
  // The file blocks the folder for job data but not the output folder, so the submission gets as
  // far as the index and fails at its jobs.
  test::writeBytes(folder_ / "Project/Intermediate/Job/Survey", "in the way");

  EXPECT_FALSE(production->SubmitProductionJob());
  EXPECT_THAT(log_.Text(), HasSubstr("Submit Rt job failed"));
  // An engine may finish a tile as soon as the first job is offered, and then needs an index to
  // enter it in.
  EXPECT_TRUE(fs::exists(output_ / "tileset.json"));
}

TEST_F(Submission, SucceedsWithoutItsViewerButNotWithoutSavingTheBlock) {
  Open();
  const auto production = Add(Type::Cesium);
  // Two obstacles at once: this one blocks the viewer's folder, and the one in place of the
  // document's folder keeps the block from being saved. Only the second makes the submission fail.
  test::writeBytes(output_ / "Cesium", "in the way");
  const Path document = Survey().GetATFilePath();
  fs::remove_all(document.parent_path());
  test::writeBytes(document.parent_path(), "in the way");

  EXPECT_FALSE(production->SubmitProductionJob());
  EXPECT_THAT(log_.Take(),
              testing::AllOf(HasSubstr("Create Dir Failed"), HasSubstr("no job is submitted")));
  EXPECT_EQ(CountJobs(), 0u);
  for (const auto& tile : TilesOf(*production)) EXPECT_FALSE(tile->GetJobId());
  // The viewer's obstacle stays, so the success that follows shows that a submission can do
  // without the viewer.
  fs::remove(document.parent_path());
  EXPECT_TRUE(production->SubmitProductionJob()) << log_.Text();
  EXPECT_EQ(CountJobs(), TilesOf(*production).size());

  fs::remove(output_ / "Cesium");
  // The page cannot be written where a filled folder stands, and quiltmere.js is then not written
  // either.
  fs::create_directories(output_ / "Cesium/index.html/occupied");
  EXPECT_TRUE(production->SubmitProductionJob());
  EXPECT_THAT(log_.Text(), HasSubstr("Cannot create index.html"));
  EXPECT_FALSE(fs::exists(output_ / "Cesium/quiltmere.js"));

  fs::remove_all(output_ / "Cesium");
  // This obstacle lies inside the viewer's folder: quiltmere.js is still written, and the trouble
  // with the library is logged as a warning.
  test::writeBytes(output_ / "Cesium/Cesium", "in the way");
  log_.Take();
  EXPECT_TRUE(production->SubmitProductionJob());
  EXPECT_TRUE(fs::exists(output_ / "Cesium/quiltmere.js"));
  EXPECT_THAT(log_.Take(), testing::AllOf(HasSubstr("[WARNING]"), HasSubstr("viewer library")));
}

}  // namespace
}  // namespace quiltmere::production
