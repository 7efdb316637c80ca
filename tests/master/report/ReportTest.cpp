/*
 * Checks the statistics of an adjusted block and the HTML page that presents them. Most tests
 * plant known errors in a synthetic survey, let Block() turn it into a project's block, and
 * compare the figures of an ATReport, or the table cells that cellsAfter() takes from the page,
 * with values worked out by hand. Others check run times read from a job queue, failed writes and
 * blocks without data. The tests on sample documents import real blocks instead and are skipped
 * when no suitable one is at hand.
 */
#include <regex>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>

#include "core/camera/Calibration.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/TreeFile.h"
#include "job/FileJobTaskManager.h"
#include "master/exchange/ImportExportProjectCC.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/ControlPoint.h"
#include "master/project/Project.h"
#include "master/report/ATReport.h"
#include "master/report/ReportStatistics.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SampleBlocks.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/Samples.h"
#include "tests/support/SurveyProject.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

using Eigen::Vector2d;
using Eigen::Vector3d;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// The texts of the cells that follow the cell `first` in its row.
std::vector<std::string> cellsAfter(const std::string& page, const std::string& first) {
  // Finds the first cell whose whole text is `first`, in a td or th element, and searches from
  // behind its opening tag, so that this cell is not in the result. From "<td>A</td><td> 3
  // </td></tr>", "A" gives just "3", without the blanks. A text that is not on the page gives an
  // empty list.
  const std::size_t start = page.find(">" + first + "</t");
  if (start == page.npos) return {};
  const std::string row = page.substr(start, page.find("</tr>", start) - start);
  const std::regex cell("<td[^>]*> ?(.*?) ?</td");
  std::vector<std::string> cells;
  for (std::sregex_iterator match(row.begin(), row.end(), cell), end; match != end; ++match)
    cells.push_back(match->str(1));
  return cells;
}

// Holds the chain from settings to survey to block. A test changes the survey first and calls
// Block(), MakeReport() or MakePage() afterwards, because the first of these calls builds the
// block from the survey as it is then.
class Report : public testing::Test {
 protected:
  Report() {
    // The survey is built right here, so a test that changes the settings later has to call
    // Build() again.
    settings.frame = test::SyntheticSurvey::Frame::Ecef;
    settings.distorted = false;
    survey = settings.Build();
    project->SetName(L"p");
    project->SetProjectDir(folder / "project");
  }

  AeroTriangulation& Block() {
    // Built on first use and then kept. A test that needs another block sets `block` to null, or
    // puts its own there.
    if (!block) block = test::addSurveyBlock(*project, *survey);
    return *block;
  }

  RefPtr<ATReport> MakeReport() { return ATReport::Create(&Block()); }

  std::string MakePage() {
    // Each call makes a new report, so the page shows the block as it is now. The log is printed
    // if writing fails.
    EXPECT_TRUE(MakeReport()->WriteHTML(file)) << log.Text();
    return test::readBytes(file);
  }

  /// Surveys a control point this far, east, north and up, from where the photos show it.
  void Misplace(std::size_t point, const Vector3d& offset) {
    // An offset is a direction, so only the frame's rotation applies to it; the translation would
    // add the frame's origin.
    survey->controlPoints.at(point).position += settings.FrameFromEnu().rotation * offset;
  }

  test::TempFolder folder;
  test::LogCapture log;
  test::SyntheticSurvey settings;
  RefPtr<core::Calibration> survey;
  RefPtr<Project> project = Project::Create();
  RefPtr<AeroTriangulation> block;
  // Declared after `folder`, which it is made from. The name outside ASCII takes the page and its
  // pictures through such a path.
  const Path file = folder / "报告/report.html";
};

TEST_F(Report, EveryTiePointWeighsTheSame) {
  auto& tracks = survey->tracks;
  tracks.resize(2);
  tracks[0].measurements.resize(2);
  tracks[1].measurements.resize(2);
  // The shift (0.6, 0.8) has length 1, so both measurements of the first point are off by one
  // pixel. The second point has one error of 3 pixels, one position that is not a number and one
  // photo that does not exist; the last two give no error.
  for (auto& seen : tracks[0].measurements) seen.pixel += Vector2d(0.6, 0.8);
  tracks[1].measurements[0].pixel.x() += 3;
  tracks[1].measurements[1].pixel.y() = NAN;
  tracks[1].measurements.emplace_back(999, Vector2d(0, 0));

  const ReportStatistics statistics = computeTiePointStatistics(*survey);
  // The squared errors are averaged per point, to 1 and 9, and then over the points, which gives
  // the root of 5. Averaging over the three measurements would give the root of 11 / 3.
  EXPECT_NEAR(statistics.rmsReprojectionError.value(), std::sqrt((1 + 9) / 2), 1e-5);
  // A pixel is 2.5 cm on the ground, and less across an oblique ray.
  EXPECT_THAT(statistics.rmsRayDistance.value() / std::sqrt(5), testing::DoubleNear(0.023, 0.004));
  EXPECT_NEAR(statistics.medianReprojectionError, 1, 1e-5);
  // The points have 2 and 3 measurements, with the unusable ones counted; of two middle values the
  // upper one is taken.
  EXPECT_EQ(statistics.medianPhotosPerTiePoint, 3);
  EXPECT_EQ(statistics.photoStatistics.count(999), 0U);
  EXPECT_THAT(log.Text(),
              testing::AllOf(HasSubstr("invalid photoid:999"), HasSubstr("invalid imagePos:")));
}

TEST_F(Report, ReadsTheBlocksTiePointsAsItsCalibrationWouldHoldThem) {
  // A calibration would drop the unflagged track, the measurement of a photo the block lacks and
  // then the tracks left with one; the report reads the block's tracks in place instead.
  auto& tracks = survey->tracks;
  tracks[0].flags[core::CalibrationPoint::kUsed] = 0;
  tracks[1].measurements[0].viewId = 999;
  tracks[2].measurements.resize(1);
  // An error of 2 pixels keeps the comparisons below from being between zeros.
  tracks[3].measurements[0].pixel.x() += 2;
  const RefPtr<core::Calibration> copied = core::Calibration::Create();
  ASSERT_TRUE(Block().ConvertToCalibration(copied.get(), FocalLengthRule::GuessWhenMissing,
                                           TrackSelection::OnlyFlagged));
  const ReportStatistics expected = computeTiePointStatistics(*copied);
  const RefPtr<ATReport> report = MakeReport();
  const ReportStatistics& statistics = report->GetStatistics();
  EXPECT_EQ(statistics.tiePointCount, static_cast<std::int64_t>(copied->tracks.size()));
  // The unflagged track and the one with a single measurement go for certain. The second track
  // goes too if the foreign photo leaves it with one measurement, hence no exact number.
  EXPECT_LE(statistics.tiePointCount, static_cast<std::int64_t>(tracks.size()) - 2);
  EXPECT_EQ(statistics.medianPhotosPerTiePoint, expected.medianPhotosPerTiePoint);
  EXPECT_EQ(statistics.medianTiePointsPerPhoto, expected.medianTiePointsPerPhoto);
  EXPECT_EQ(statistics.rmsReprojectionError, expected.rmsReprojectionError);
  EXPECT_EQ(statistics.rmsRayDistance, expected.rmsRayDistance);
  EXPECT_EQ(statistics.medianReprojectionError, expected.medianReprojectionError);
  EXPECT_EQ(statistics.photoStatistics.size(), expected.photoStatistics.size());
  EXPECT_EQ(statistics.photoStatistics.begin()->second.sumSquaredReprojectionError,
            expected.photoStatistics.begin()->second.sumSquaredReprojectionError);
  EXPECT_THAT(log.Text(), Not(HasSubstr("invalid photoid")));
}

TEST_F(Report, PlantedControlErrorsComeBack) {
  // The offset gives round figures: 0.5 horizontally from 0.3 and 0.4, 1.2 vertically and 1.3 in
  // all. It is applied before the conversions below, as it works on earth-centred positions.
  for (std::size_t i = 0; i < 3; ++i) Misplace(i, {0.3, 0.4, -1.2});
  auto& points = survey->controlPoints;
  const RefPtr<core::SpatialReference> enu = core::SpatialReference::Create(L"", "ENU:45,7");
  for (const std::size_t i : {1, 2}) {
    points[i].position = *enu->FromECEF(points[i].position);
    points[i].srsDefinition = enu->GetWKT();
    // Of these two points, the first counts only horizontally and the second only vertically, so
    // the other part of the offset must be reported as 0.
    points[i].category = static_cast<core::ControlPointCategory>(i);
  }
  points[0].position =
      *core::SpatialReferenceManager::Instance()->GetWGS84()->FromECEF(points[0].position);
  points[0].srsDefinition = "EPSG:4326";

  const auto statistics = MakeReport()->GetControlPointStatistics();
  const Vector3d expected[] = {{1.3, 0.5, 1.2}, {0.5, 0.5, 0}, {1.2, 0, 1.2}, {0, 0, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [error, horizontal, vertical] = statistics.at(points[i].name).offset.value();
    EXPECT_LT((Vector3d(error, horizontal, vertical) - expected[i]).norm(), 1e-3) << i;
  }
  // Half a metre at 0.025 m per pixel is 20 pixels.
  EXPECT_NEAR(statistics.at(points[1].name).RmsReprojectionError().value(), 0.5 / 0.025, 1.5);
  // Two control points are too few to check a block against, so no statistics come back.
  points.resize(2);
  EXPECT_TRUE(ComputeControlPointStatistics(*survey).empty());
}

TEST_F(Report, APointThatCannotBeTriangulatedDoesNotFlatterTheSummary) {
  auto& points = survey->controlPoints;
  // Heights are off by 1, 2 and 4 m.
  for (std::size_t i = 0; i < 3; ++i) Misplace(i, {0, 0, -static_cast<double>(1 << i)});
  // Three copies of one ray do not meet in a point, so no position and no error can be found.
  points[3].measurements.assign(3, points[3].measurements[0]);
  const std::string page = MakePage();

  const auto cells = cellsAfter(page, toUTF8(points[3].name));
  EXPECT_THAT(cells, ElementsAre("Full", "3", testing::_, Not(""), Not(""), "", "", ""));
  // The root of (1 + 4 + 16) / 3 = 7. Taking the fourth point's missing error as 0 would give the
  // root of 21 / 4, about 2.29.
  EXPECT_EQ(cellsAfter(page, "RMS").at(2), "2.64575");
  EXPECT_EQ(cellsAfter(page, "Median").at(2), "2");
  EXPECT_THAT(page, HasSubstr("<p></p>\n")) << "the fifth is a check point, in a table of its own";
}

TEST_F(Report, ThePageSummarisesAGeographicBlockInMetresAndEscapesItsTexts) {
  survey->controlPoints[0].name = L"<i>点";
  project->SetName(L"<i>A&B");
  PhotoGroup& group = *Block().GetPhotoGroups()->GetGroups()[0];
  group.SetName(L"<i>");
  group.GetExif().cameraMaker = group.GetExif().cameraModel = "<i>";
  group.GetPhotos()[0]->SetPhotoFile(L"D:\\photos\\<i>.jpg");
  // Six of the 24 photos lose their pose, which leaves 18, or 75%. The first photo is among them,
  // so its last three cells on the page are empty.
  for (int i = 0; i < 6; ++i) group.GetPhotos()[i]->SetPose({});
  const std::string page = MakePage();

  EXPECT_THAT(page, Not(testing::AnyOf(HasSubstr("<i>"), HasSubstr("###"), HasSubstr("nan"),
                                       HasSubstr(">-0<"))));
  EXPECT_THAT(cellsAfter(page, "Project:"), ElementsAre("&lt;i&gt;A&amp;B"));
  EXPECT_THAT(cellsAfter(page, "&lt;i&gt;.jpg"),
              ElementsAre("&lt;i&gt;", "&lt;i&gt; &lt;i&gt;", "", "", ""));
  EXPECT_THAT(cellsAfter(page, "Data set:").at(0), testing::MatchesRegex("18/24 .*\\(75%\\)"));
  EXPECT_THAT(cellsAfter(page, "Ground sample distance:").at(0),
              testing::MatchesRegex("2[45].* mm/pixel"));
  // The block belongs to no job, so there are no run times to show.
  EXPECT_THAT(page, Not(HasSubstr("Processing time")));

  // The points span 250 by 120 m; the grid is turned by 1.4 degrees and has a margin of 6 m.
  log.Take();
  const auto region = MakeReport()->GetStatistics().roi;
  EXPECT_THAT(log.Take(), HasSubstr("Compute track bounding box"));
  // Turned by 1.4 degrees, 250 by 120 m needs 250 * 0.9997 + 120 * 0.0244 = 253 m in x and 126 m
  // in y; the margin on both sides adds 12 m.
  EXPECT_NEAR((region.max - region.min).x(), 266, 4);
  EXPECT_NEAR((region.max - region.min).y(), 139, 4);
  for (const char* picture : {"icons/up.png", "icons/down.png", "images/scene_coverage.jpg",
                              "images/scene_scale_coverage.jpg"}) {
    EXPECT_TRUE(isFile(file.parent_path() / picture)) << picture;
  }
}

TEST_F(Report, ALocalBlockGivesItsResolutionInMetricUnitsAndNoScale) {
  settings.frame = test::SyntheticSurvey::Frame::Enu;
  survey = settings.Build();
  ASSERT_FALSE(Block().IsGeographic());
  const std::string page = MakePage();
  EXPECT_THAT(log.Text(), HasSubstr("Compute track bounding box"));
  // The same flight as the geographic block: 2.5 cm on the ground.
  EXPECT_THAT(cellsAfter(page, "Ground sample distance:").at(0),
              testing::MatchesRegex("2[45](\\.[0-9]+)? mm/pixel"));
  EXPECT_THAT(page, Not(HasSubstr("Scale:")));
}

TEST_F(Report, ControlPointsThatFitExactlyShowNoError) {
  for (const auto frame : {test::SyntheticSurvey::Frame::Enu, test::SyntheticSurvey::Frame::Ecef}) {
    settings.frame = frame;
    survey = settings.Build();
    // The points of a local block are surveyed in the block's own frame, which has no system.
    if (frame == test::SyntheticSurvey::Frame::Enu)
      for (auto& point : survey->controlPoints) point.srsDefinition.clear();
    // Block() would otherwise return the block of the previous frame.
    block = nullptr;
    project = Project::Create();
    const std::string page = MakePage();
    const auto cells = cellsAfter(page, toUTF8(survey->controlPoints[0].name));
    // Checked with ASSERT because the next line steps back three cells from the end. Those hold
    // the errors, which must read as a plain 0 and not as a tiny rounding remainder.
    ASSERT_EQ(cells.size(), 8U) << page;
    EXPECT_THAT(std::vector<std::string>(cells.end() - 3, cells.end()), ElementsAre("0", "0", "0"))
        << (frame == test::SyntheticSurvey::Frame::Enu ? "local" : "earth-centred");
  }
}

TEST_F(Report, AnExactSurveyShowsNoResidualsButAnInexactOneDoes) {
  // Earth-centred coordinates near 6,400 km are rounded to a nanometre or so, and the lens has
  // tangential terms.
  settings.distorted = true;
  for (const auto frame : {test::SyntheticSurvey::Frame::Enu, test::SyntheticSurvey::Frame::Ecef}) {
    settings.frame = frame;
    survey = settings.Build();
    const ReportStatistics exact = computeTiePointStatistics(*survey);
    // Compared with exactly 0: residuals no larger than the rounding of the coordinates have to be
    // reported as none.
    EXPECT_EQ(exact.rmsReprojectionError, 0.0);
    EXPECT_EQ(exact.rmsRayDistance, 0.0);
    EXPECT_EQ(exact.medianReprojectionError, 0.0);
    for (const auto& [id, photo] : exact.photoStatistics) {
      EXPECT_EQ(photo.RmsReprojectionError(), 0.0) << id;
      EXPECT_EQ(photo.RmsRayDistance(), 0.0) << id;
    }
    // A tenth of a millimetre is far above the rounding, and shows.
    for (auto& track : survey->tracks) track.position.x() += 1e-4;
    const ReportStatistics moved = computeTiePointStatistics(*survey);
    // At 2.5 cm per pixel the shift is about 0.004 pixels, well above the bound on the next line
    // but one.
    EXPECT_GT(moved.rmsRayDistance.value_or(0), 1e-5);
    EXPECT_GT(moved.rmsReprojectionError.value_or(0), 1e-4);
  }
}

TEST_F(Report, ABlockOfTheUsersDefaultQueueHasItsRunTimes) {
  ASSERT_TRUE(project->GetJobDir().empty());
  // The header names no queue folder and the project has none either, so both the submission and
  // the report have to arrive at the same default queue.
  const RefPtr<job::Connection> header =
      job::Connection::Create({{L"Server", toWide(folder.Path())}, {L"Description", L"AT"}});
  // A manager made without a folder opens the queue that "job-config.ini" names.
  const RefPtr<job::FileJobTaskManager> queue = job::FileJobTaskManager::Create(nullptr);
  const RefPtr<job::Job> submitted = job::Job::Create();
  submitted->AddTask(job::Task::Create({}, job::TaskType::Adjustment));
  std::wstring id;
  ASSERT_TRUE(queue->SubmitJob(header.get(), L"a", submitted.get(), job::JobPriority::High, id));
  ASSERT_TRUE(isFile(getUserAppFolder() / "job-config.ini"));
  Block().SetJobId(id);
  EXPECT_THAT(cellsAfter(MakePage(), "Processing time:"), testing::SizeIs(1));
}

/// Reports on each of the samples' block documents, each in a project and a folder of its own.
class SampleBlockReport : public Report {
 protected:
  /// The folder of the document's project.
  Path StartProject(const Path& source) {
    // Replaces the project but not the block, so a test has to set `block` to the imported one
    // before it asks for a report.
    Path own = folder / source.stem().string();
    project = Project::Create();
    project->SetName(L"p");
    project->SetProjectDir(own / "project");
    return own;
  }
};

TEST_F(SampleBlockReport, TangentialTermsKeepTheNamesOfTheDocument) {
  SKIP_WITHOUT_SAMPLE("blocks");
  int changed = 0;
  test::forEachBlockDocument([&](const Path& source) {
    // The page's last row and the exported lens are those of a block's only group.
    if (test::readSampleBlock(source).groupNames.size() != 1) return;
    std::string document = test::readBytes(source);
    for (const auto& [term, value] : {std::pair{"P1", "0.001"}, std::pair{"P2", "-0.002"}}) {
      const std::regex element(concat("<", term, ">[^<]*</", term, ">"));
      if (!std::regex_search(document, element)) return;
      document =
          std::regex_replace(document, element, concat("<", term, ">", value, "</", term, ">"),
                             std::regex_constants::format_first_only);
    }
    ++changed;
    const Path own = StartProject(source);
    test::writeBytes(own / "block.xml", document);
    const RefPtr<ImportExportProjectCC> exchange = ImportExportProjectCC::Create();
    ASSERT_TRUE(exchange->ImportAT(own / "block.xml", project.get(), L""));
    block = ImportExportProjectCC::GetImportedAT(project.get());
    ASSERT_TRUE(block);

    const auto values = cellsAfter(MakePage(), "Calibrated value");
    ASSERT_GE(values.size(), 2U);
    // P1 comes before P2 in the row. The different values and signs would show the two being
    // exchanged, both here and in the exported document.
    EXPECT_EQ(values.end()[-2], "0.001");
    EXPECT_EQ(values.end()[-1], "-0.002");

    ASSERT_TRUE(exchange->ExportAT(own / "again.xml", block.get(), {}));
    Tree exported;
    ASSERT_TRUE(loadPropertyTree(own / "again.xml", exported, Storage::Plain));
    const Tree& lens = exported.get_child("BlocksExchange.Block.Photogroups.Photogroup.Distortion");
    EXPECT_EQ(lens.get<double>("P1"), 0.001);
    EXPECT_EQ(lens.get<double>("P2"), -0.002);
  });
  // Without a changed document the test would pass without having checked anything.
  if (changed == 0 && !IsSkipped())
    GTEST_SKIP() << "no block document of one group with tangential terms";
}

TEST_F(Report, ABlockThatNoPhotoSeesHasAPageWithoutPictures) {
  // Depths of 1 to 3 m end far above the ground, which is about 100 m away, so no cell is covered
  // and there is nothing to draw.
  Block().GetPhotoGroups()->ForEachPhoto([](Photo& photo) { photo.SetDepths(1, 2, 3); });
  EXPECT_THAT(MakePage(),
              testing::AllOf(Not(HasSubstr("images/")), testing::EndsWith("</html>\n")));

  // A block without photos leaves nothing to average or to divide by, and the page shows dashes in
  // place of the figures.
  block = project->CreateAT(L"Empty");
  const std::string page = MakePage();
  EXPECT_THAT(cellsAfter(page, "RMS:"), ElementsAre("-- pixels"));
  EXPECT_THAT(cellsAfter(page, "Data set:").at(0), HasSubstr("(--%)"));
  EXPECT_THAT(log.Text(), HasSubstr(",not output controlpoints"));
}

TEST_F(Report, AFailedWriteIsFalseAndABareNameUsesTheWorkingFolder) {
  const auto report = MakeReport();
  {
    // The limit lasts for this scope, so the same report can be written in full further down. What
    // was written up to the limit must not stay behind as a broken page.
    const test::FileSizeLimit fullDisk(5000);
    EXPECT_FALSE(report->WriteHTML(file));
  }
  EXPECT_FALSE(pathExists(file));

  const Path previous = boost::filesystem::current_path();
  boost::filesystem::current_path(folder.Path());
  // A bare name has no parent path; the icons then have to go to the working folder as well.
  EXPECT_TRUE(report->WriteHTML("bare.html"));
  // The working folder belongs to the whole process, so it is put back before the checks. EXPECT
  // above, unlike ASSERT, makes sure that this line is reached.
  boost::filesystem::current_path(previous);
  EXPECT_TRUE(isFile(folder / "bare.html") && isFile(folder / "icons/up.png"));
}

TEST_F(Report, RunTimesSpanTheTasksOfEachStep) {
  using namespace boost::posix_time;
  project->SetJobDir(folder / "queue");
  const RefPtr<job::Connection> connection =
      job::Connection::Create({{L"JobQueueDir", toWide(project->GetJobDir())},
                               {L"Server", toWide(folder.Path())},
                               {L"Description", L"AT"}});
  const RefPtr<job::FileJobTaskManager> queue = job::FileJobTaskManager::Create(connection.get());
  const RefPtr<job::Job> submitted = job::Job::Create();
  for (const int type : {2, 2, 5}) submitted->AddTask(job::Task::Create({}, job::TaskType{type}));
  std::wstring id;
  ASSERT_TRUE(
      queue->SubmitJob(connection.get(), L"a", submitted.get(), job::JobPriority::Medium, id));
  Block().SetJobId(id);
  {
    // The stored job is changed and saved in this scope, and is released before the report reads
    // the queue.
    const RefPtr<job::Job> stored = queue->GetJob(id, job::kAnyStatus);
    const Time start({2020, 1, 1}, hours(10));
    int extractions = 0;
    for (const auto& [taskId, task] : stored->GetTasks()) {
      const bool adjusts = task->GetType() == job::TaskType::Adjustment;
      // The two extractions run from 0 to 450 s and from 120 to 570 s. Together they span 570 s,
      // or 9 min 30 s, and not the 900 s of their sum. The adjustment takes 3605 s.
      task->GetRunInfo().runStartTime = start + seconds(adjusts ? 0 : 120 * extractions++);
      task->GetRunInfo().runEndTime =
          task->GetRunInfo().runStartTime + seconds(adjusts ? 3605 : 450);
    }
    ASSERT_TRUE(stored->Save());
  }
  // The page joins numbers and units with no-break spaces, which are turned into plain ones for
  // the comparison.
  const std::string times = std::regex_replace(cellsAfter(MakePage(), "Processing time:").at(0),
                                               std::regex("\u00A0"), " ");
  // The total adds up the steps, 570 + 3605 = 4175 s, although they overlap in time. A step
  // without tasks counts as 0 s, and minutes of zero between hours and seconds are left out.
  EXPECT_EQ(times,
            "Total: 01 h 09 min 35 s<br>Feature extraction: 09 min 30 s<br>Pair selection: 00 s<br>"
            "Feature matching: 00 s<br>Bundle adjustment: 01 h 05 s<br>");
}

TEST_F(SampleBlockReport, GivesTheFiguresOfItsOwnDocument) {
  SKIP_WITHOUT_SAMPLE("blocks");
  int reprojected = 0;
  test::forEachBlockDocument([&](const Path& source) {
    StartProject(source);
    ASSERT_TRUE(RefPtr<ImportExportProjectCC>(ImportExportProjectCC::Create())
                    ->ImportAT(source, project.get(), L""));
    block = ImportExportProjectCC::GetImportedAT(project.get());
    ASSERT_TRUE(block);
    const auto report = MakeReport();
    const test::SampleBlock expected = test::readSampleBlock(source);
    const ReportStatistics& statistics = report->GetStatistics();
    // A block is checked against its control points from three of them, each seen thrice.
    EXPECT_EQ(report->GetControlPointStatistics().size(),
              expected.controlPoints >= 3 ? expected.controlPointsInThreePhotos : 0);

    // Without usable cameras and poses there is nothing to compare the errors with, so such a
    // document ends here and is not counted in `reprojected`.
    const auto errorsByPoint = expected.ReprojectionErrors();
    if (!errorsByPoint || errorsByPoint->empty()) return;
    // Every tie point weighs the same, whatever the number of its measurements.
    double sumOfMeans = 0;
    std::vector<double> errors;
    for (const auto& ofPoint : *errorsByPoint) {
      for (const double error : ofPoint) {
        errors.push_back(error);
        // Adds the mean squared error of the point bit by bit: errors of 1 and 3 pixels contribute
        // 1 / 2 + 9 / 2 = 5.
        sumOfMeans += error * error / static_cast<double>(ofPoint.size());
      }
    }
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(statistics.tiePointCount, expected.tiePoints.size());
    EXPECT_NEAR(statistics.rmsReprojectionError.value(),
                std::sqrt(sumOfMeans / static_cast<double>(expected.tiePoints.size())), 1e-6);
    // The median is taken over the single measurements, not over the points; with an even number
    // it is the upper of the two middle ones.
    EXPECT_NEAR(statistics.medianReprojectionError, errors[errors.size() / 2], 1e-6);
    EXPECT_TRUE(report->GetCoverage());
    ++reprojected;
  });
  if (reprojected == 0 && !IsSkipped())
    GTEST_SKIP() << "no block document whose cameras and poses reproject";
}

}  // namespace
}  // namespace quiltmere::master
