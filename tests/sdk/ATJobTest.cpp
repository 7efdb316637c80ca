/*
 * Takes a block through its life as a job: submitted to a queue folder, worked on by a separate
 * program that plays the engine, and followed through the block's status. The outsider's begin-job
 * moves a queued job to running and finish-job to completed, and the next call of Status finds
 * this out. Other tests cover exports, reopened projects, damaged or late results, saves without
 * room, and the job manager's view of the same queue.
 */
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sdk/ClientFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace quiltmere::test {
namespace {

// The base fixture is built first, so project, input and queue are ready when the members below
// use them. The manager watches the project's own queue.
class ATJob : public ClientFixture {
 protected:
  JobStatus Status() { return block->GetATJobStatus(percent); }

  SmartPtr<AeroTriangulation> block = MakeBlock();
  const SmartPtr<JobManager> jobs = JobManager::Create(wide(queue));
  // Written by Status. The value -1 lies outside the range of a percentage, so finding it
  // afterwards shows that a failed query left the variable alone.
  double percent = -1;
};

TEST_F(ATJob, RunsFromPlannedToCompleted) {
  log.Take();
  EXPECT_EQ(Status(), JobStatus::Unknown);
  const std::string unsubmitted = log.Take();
  EXPECT_EQ(occurrences(unsubmitted, "[ERROR]"), 1U) << unsubmitted;
  EXPECT_THAT(unsubmitted, HasSubstr(" Get Job Feedback Failed\n"));
  EXPECT_EQ(percent, -1);
  EXPECT_TRUE(block->GetJobFeedback() == fs::path());

  // The block was never saved, so its folder is not made yet.
  ASSERT_TRUE(block->SumbitATJob());
  EXPECT_EQ(Status(), JobStatus::Planned);
  EXPECT_THAT(jobs->GetJobIds(JobStatus::Planned), ElementsAre(*block->GetJobId()));

  EXPECT_THAT(Outsider("begin-job", queue),
              HasSubstr("priority 2, Starting AT, Vertical: 1 cameras, 24 views"));
  EXPECT_EQ(Status(), JobStatus::Running);
  EXPECT_EQ(percent, 0.5);
  // The running job has no result to give yet, so both exports must refuse, and the refused block
  // export must leave no file behind.
  EXPECT_FALSE(block->ExportAT(folder / "early.xml", {}));
  EXPECT_FALSE(block->ExportATReport(folder / "early.html"));
  EXPECT_FALSE(fs::exists(folder / "early.xml"));

  Outsider("finish-job", queue);
  EXPECT_EQ(Status(), JobStatus::Completed);
  EXPECT_EQ(percent, 100);
  // Levelled without control points, the block is in a frame of its own, with no place on the
  // earth, though its cameras' coordinates would read as earth-centred ones.
  ASSERT_EQ(block->GetPositionType(), PositioningType::Local);
  Eigen::Vector2d origin(-1, -1);
  EXPECT_FALSE(block->GetENU(origin));
  EXPECT_EQ(origin, Eigen::Vector2d(-1, -1));
  EXPECT_THAT(log.Take(), HasSubstr("[ERROR]"));
  // Once the block has been seen as completed, its status must no longer depend on the queue or on
  // the feedback file.
  fs::remove_all(queue);
  fs::remove(*block->GetJobFeedback());
  EXPECT_EQ(Status(), JobStatus::Completed);
}

TEST_F(ATJob, AProjectWithoutAQueueOfItsOwnUsesTheUsersQueue) {
  project->SetJobDir({});
  ASSERT_TRUE(project->Save());
  ASSERT_TRUE(block->SumbitATJob()) << log.Text();
  // The per-user folder's "job" folder, which "job-config.ini" names when it is first made.
  const fs::path usersQueue = folder.Path().parent_path() / "user 测" / "quiltmere" / "job";
  EXPECT_THAT(hold(JobManager::Create(wide(usersQueue)))->GetJobIds(JobStatus::Planned),
              ElementsAre(*block->GetJobId()));
  EXPECT_EQ(Status(), JobStatus::Planned);

  Outsider("finish-job", usersQueue);
  EXPECT_EQ(Status(), JobStatus::Completed);
  ASSERT_TRUE(block->ExportATReport(folder / "report.html"));
  EXPECT_THAT(readBytes(folder / "report.html"), HasSubstr("Processing time:"));

  // A report that cannot be written says why in one ERROR line and that it failed in another,
  // which names the page; the rest are the report's steps, in DEBUG and INFO lines.
  writeBytes(folder / "a file", "");
  fs::create_directories(folder / "a folder.html");
  const struct {
    fs::path page;
    std::string cause;
  } cases[] = {
      {folder / "a file/report/report.html",
       "Cannot create dir: " + (folder / "a file/report").string()},
      {folder / "a folder.html", "Cannot create " + (folder / "a folder.html").string()},
  };
  // Has to match a whole line, which opens with an optional INFO tag and a time stamp. A line
  // tagged ERROR does not match, so the loop below collects it.
  const std::regex stepLine(R"((\[INFO\])?\d{4}-\w{3}-\d{2} \d\d:\d\d:\d\d .*)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    log.Take();
    EXPECT_FALSE(block->ExportATReport(c.page));
    std::vector<std::string> told;
    std::istringstream said(log.Take());
    for (std::string line; std::getline(said, line);) {
      if (!std::regex_match(line, stepLine)) told.push_back(line);
    }
    using testing::AllOf;
    using testing::StartsWith;
    EXPECT_THAT(
        told, ElementsAre(AllOf(StartsWith("[ERROR]"), HasSubstr(c.cause)),
                          AllOf(StartsWith("[ERROR]"),
                                testing::EndsWith("write html report Failed." + c.page.string()))));
  }
  EXPECT_TRUE(fs::is_directory(folder / "a folder.html"));
}

TEST_F(ATJob, ALoadedCompletedBlockCanBeSubmittedAgain) {
  block->SetCompleted();
  ASSERT_TRUE(project->Save());
  Reopen();
  ASSERT_TRUE(hold(project->GetAT(L"Block"))->SumbitATJob());

  // The project's own document still lists the block as completed.
  Reopen();
  // The block has to be fetched again after Reopen, since the old handle belongs to the project
  // that was replaced. The submission was not followed by a save of the project, yet its job must
  // outweigh the completed mark on disk.
  block = project->GetAT(L"Block");
  EXPECT_EQ(Status(), JobStatus::Planned);
  EXPECT_THAT(Outsider("finish-job", queue), HasSubstr("24 views"));
  EXPECT_EQ(Status(), JobStatus::Completed);

  Reopen();
  ASSERT_TRUE(hold(project->GetAT(L"Block"))->ExportAT(folder / "block.xml", {}));
  EXPECT_THAT(readBytes(folder / "block.xml"), HasSubstr("IMG_00023.jpg"));
}

// An engine at work when its block is removed still writes its result where it was told to, once
// it is done; a new block of the same name must not take that result for its own.
TEST_F(ATJob, ANamesakeOfABlockRemovedWhileItsJobRunsTakesNoneOfItsResult) {
  ASSERT_TRUE(block->SumbitATJob());
  Outsider("finish-job", queue);
  ASSERT_EQ(Status(), JobStatus::Completed);
  const std::string result = readBytes(ResultFile("Block"));
  ASSERT_TRUE(block->SumbitATJob());
  Outsider("begin-job", queue);
  ASSERT_EQ(Status(), JobStatus::Running);

  ASSERT_TRUE(project->RemoveAT(L"Block"));
  const auto namesake = hold(project->CreateAT(L"Block"));
  ASSERT_TRUE(namesake && project->Save());
  // Plays the late engine with the bytes of the first run. The path depends on the block's name
  // alone, so the namesake's result file would be this one. GetTracks still has to succeed with no
  // tracks, both now and after loading from disk.
  writeBytes(ResultFile("Block"), result);
  std::vector<CalibrationPoint> tracks;
  EXPECT_TRUE(namesake->GetTracks(tracks));
  EXPECT_EQ(tracks.size(), 0u);
  Reopen();
  EXPECT_TRUE(hold(project->GetAT(L"Block"))->GetTracks(tracks));
  EXPECT_EQ(tracks.size(), 0u);
}

TEST_F(ATJob, AnUnreadableResultLeavesTheBlockNotCompleted) {
  ASSERT_TRUE(block->SumbitATJob());
  Outsider("finish-job", queue);
  const std::string result = readBytes(ResultFile("Block"));
  // Half a file serves as a damaged result. Status is first asked after the damage, so nothing
  // read earlier can hide it.
  writeBytes(ResultFile("Block"), result.substr(0, result.size() / 2));

  log.Take();
  EXPECT_EQ(Status(), JobStatus::Unknown);
  EXPECT_THAT(log.Take(), HasSubstr("[ERROR]"));
  EXPECT_EQ(percent, -1);
  std::vector<CalibrationPoint> tracks;
  EXPECT_FALSE(block->GetTracks(tracks));
  EXPECT_FALSE(block->ExportAT(folder / "block.xml", {}));

  // The failure is not final: with the whole file back the same handle reports completion, and a
  // valid pose shows that the result reached the photos.
  writeBytes(ResultFile("Block"), result);
  EXPECT_EQ(Status(), JobStatus::Completed);
  EXPECT_TRUE(hold(hold(block->GetPhotoGroups())->GetPhoto(0))->IsValidPose());
}

TEST_F(ATJob, ABlockThatCannotBeCalibratedIsNotSubmitted) {
  hold(block->GetPhotoGroups())->GetPhotoGroups()[0]->SetCameraType(CameraType::Fisheye);
  EXPECT_FALSE(block->SumbitATJob());
  EXPECT_FALSE(block->GetJobId());
  EXPECT_THAT(jobs->GetJobIds(JobStatus::Planned), IsEmpty());
}

TEST_F(ATJob, AFailedSaveOfTheSubmittedBlockIsLogged) {
  // Room for the calibration and the job, but not for the block's document.
  block->SetDescription(std::wstring(1 << 20, L'x'));
  // The description has 1048576 characters and a file may hold 524288 bytes, so the document
  // cannot fit even at one byte a character. The submission still counts as a success, and only
  // the log tells of the failed save.
  const FileSizeLimit fullDisk(1 << 19);
  EXPECT_TRUE(block->SumbitATJob());
  EXPECT_THAT(log.Text(), HasSubstr("save AT failed!"));
}

TEST_F(ATJob, TheEngineSeesEveryCameraAndSystemThatTheClientMade) {
  block = project->CreateAT(L"By hand");
  const auto groups = hold(block->GetPhotoGroups());
  // The group that the new block starts with goes first, so that only the three made below are
  // counted.
  ASSERT_TRUE(groups->RemovePhotoGroup(groups->GetPhotoGroups()[0]->GetName()));
  std::vector<Measurement> measurements;
  for (const char* name : {"IMG_00000.jpg", "IMG_00001.jpg", "IMG_00002.jpg"}) {
    const auto group = hold(PhotoGroup::Create(groups.get(), CameraType::Perspective));
    const auto photo = hold(Photo::Create(wide(input / "photos" / name)));
    ASSERT_TRUE(group->AddPhoto(photo.get()) && groups->AddPhotoGroup(group.get()));
    measurements.push_back({photo->GetID(), {1, 2}});
  }
  const auto point = hold(ControlPoint::Create());
  point->SetName(L"P1");
  ASSERT_TRUE(block->AddControlPoint(point.get()) && project->Save());
  // Set after the block was given the point and saved, so the second save has to pick up changes
  // made through a handle already handed over.
  point->SetSRSWKT("EPSG:32632");
  point->SetMeasurements(measurements);
  ASSERT_TRUE(project->Save());

  Reopen();
  ASSERT_TRUE(hold(project->GetAT(L"By hand"))->SumbitATJob());
  EXPECT_THAT(Outsider("begin-job", queue),
              HasSubstr("3 cameras, 3 views, 1 control points\nP1 in EPSG:32632"));
}

TEST_F(ATJob, TheJobManagerReadsAndCancelsIt) {
  ASSERT_TRUE(block->SumbitATJob());
  const std::wstring id = *block->GetJobId();
  Outsider("begin-job", queue);

  JobFeedback feedback;
  ASSERT_TRUE(jobs->GetJobFeedback(id, feedback));
  // An explicit string, because a bare literal could convert to either the id or the path
  // overload. The failed lookups reuse the same feedback, and the checks after them expect the
  // values of the first lookup to be intact.
  EXPECT_FALSE(jobs->GetJobFeedback(std::wstring(L"none"), feedback));
  EXPECT_FALSE(jobs->GetJobFeedback(folder / "none.fb", feedback));
  EXPECT_EQ(feedback.GetStatus(), JobStatus::Running);
  EXPECT_EQ(feedback.GetPercent(), 0.5f);
  EXPECT_EQ(feedback.GetJobMessage(), L"Starting AT");
  EXPECT_EQ(feedback.GetFeedbackPath(), wide(*block->GetJobFeedback()));
  EXPECT_TRUE(feedback.GetLastUpdateTime());
  EXPECT_THAT(jobs->GetJobIds(JobStatus::Planned | JobStatus::Running), ElementsAre(id));

  EXPECT_TRUE(jobs->CancelJob(id));
  ASSERT_TRUE(jobs->GetJobFeedback(*block->GetJobFeedback(), feedback));
  EXPECT_EQ(feedback.GetStatus(), JobStatus::Cancelled);
  EXPECT_EQ(Status(), JobStatus::Cancelled);
  EXPECT_FALSE(jobs->CancelJob(id));
  EXPECT_EQ(JobManager::Create(wide(input / "points.xml/queue")), nullptr);
}

TEST_F(ATJob, TellsOfAGoneFeedbackFileInOneLineAtOnce) {
  ASSERT_TRUE(block->SumbitATJob());
  const fs::path file = *block->GetJobFeedback();
  // The sibling with the suffix goes too, so that it cannot be read instead; remove accepts a file
  // that is not there.
  for (const char* suffix : {"", ".pending"}) fs::remove(file.string() + suffix);
  log.Take();

  JobFeedback feedback;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(jobs->GetJobFeedback(file, feedback));
  // The bound rules out a long wait for the file to come back.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  const std::string lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  EXPECT_THAT(lines, HasSubstr("[ERROR]"));
  EXPECT_THAT(lines, HasSubstr("get job feedback Failed,file:" + file.string()));
}

}  // namespace
}  // namespace quiltmere::test
