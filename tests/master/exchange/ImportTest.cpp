/*
 * Imports block documents and checks what reaches the project: photos, poses, systems, control
 * points, tie points, names and options. Most tests build a small document from the string helpers
 * below, import it through the fixture and read block() and group(); the sample tests run over
 * block documents from a sample folder instead. Successive imports into one project add to the
 * same block, so several tests count groups or ids across imports, and others call startProject()
 * for a fresh one. Refused documents must log a message and leave no photos behind. Two tests also
 * bound the time and memory that an import takes.
 */
#include "foundation/storage/Container.h"
#include "foundation/text/Encoding.h"
#include "foundation/text/TreeText.h"
#include "master/photo/PhotoGroup.h"
#include "master/project/ATOptions.h"
#include "tests/master/exchange/ExchangeFixture.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SampleBlocks.h"
#include "tests/support/SampleFacts.h"
#include "tests/support/Samples.h"
#include "tests/support/SurveyProject.h"

namespace quiltmere::master {
namespace {

using Import = ExchangeFixture;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr char kImageSize[] =
    "<ImageDimensions><Width>6000</Width><Height>4000</Height></ImageDimensions>";
constexpr char kTurin[] = "<x>7</x><y>45</y><z>100</z>";
// The point of kTurin in the earth-centred system: what 7, 45, 100 becomes when it is read as
// longitude, latitude and height.
const Eigen::Vector3d kTurinInEcef(4483987.625103, 550564.451642, 4487419.119544);

std::string groupOf(const std::string& content) {
  return concat("<Photogroups><Photogroup><Name>Cam</Name>", kImageSize, content,
                "</Photogroup></Photogroups>");
}

// inPose is placed ahead of the rotation and may hold an SRSId or Metadata. A test that needs an
// unusable coordinate passes its own centre.
std::string posedPhoto(int id, const std::string& inPose = "", const std::string& centre = kTurin) {
  return concat("<Photo><Id>", id, "</Id><Pose>", inPose,
                "<Rotation><Omega>0</Omega><Phi>0</Phi><Kappa>0</Kappa></Rotation><Center>", centre,
                "</Center></Pose></Photo>");
}

// The ids need not exist in the document, and tests use 99 for a photo that is missing. All
// measurements lie at pixel (1, 2).
std::string measurementsIn(std::initializer_list<int> photos) {
  std::string xml;
  for (const int id : photos)
    xml += concat("<Measurement><PhotoId>", id, "</PhotoId><x>1</x><y>2</y></Measurement>");
  return xml;
}

using SampleBlockImport = Import;

TEST_F(SampleBlockImport, ReprojectsAlsoAfterASecondImportIntoTheReopenedProject) {
  SKIP_WITHOUT_SAMPLE("blocks");
  int reprojected = 0;
  test::forEachBlockDocument([&](const Path& file) {
    const test::SampleBlock expected = test::readSampleBlock(file);
    startProject(file.stem().string());
    ASSERT_TRUE(exchange->ImportAT(file, project.get(), L""));
    // From here the checks see what was saved and loaded again, not what the importer left in
    // memory.
    reopen();
    if (expected.HasPlainName()) {
      EXPECT_EQ(block().GetName(), utf8ToWide(expected.name));
    }
    EXPECT_EQ(block().GetControlPointList().size(), expected.controlPoints);
    // Empty when the document's cameras and poses cannot be used for projection, and then there is
    // no figure to compare with.
    const auto rms = expected.ReprojectionRms();
    if (rms) {
      EXPECT_TRUE(block().IsCompleted());
      const auto& photos = group(0).GetPhotos();
      if (!photos.empty() && expected.IsSeen(photos[0]->GetID())) {
        EXPECT_GT(photos[0]->GetMedianDepth(), 0);
      }
      EXPECT_NEAR(reprojectionRms(expected.TieMeasurements()), *rms, 1e-5);
      ++reprojected;
    }
    // This is an optional bool: the condition asks whether the document tells, and the star reads
    // what it tells.
    if (expected.Georeferenced()) {
      EXPECT_EQ(block().IsGeographic(), *expected.Georeferenced());
    }
    // Check points do not count towards the three needed. Five control points of which three are
    // check points leave two, so the block falls back to GPS if it is known to be georeferenced.
    if (expected.controlPoints - expected.checkPoints >= 3) {
      EXPECT_EQ(block().GetATOptions()->GetPositionMode(),
                ATOptions::PositionMode::AdjustFromControlPoint);
    } else if (expected.Georeferenced() == true) {
      EXPECT_EQ(block().GetATOptions()->GetPositionMode(), ATOptions::PositionMode::RigidFromGPS);
    }
    project->GetPhotoGroups()->ForEachPhoto(
        [](const Photo& photo) { EXPECT_FALSE(photo.HasRotation()) << photo.GetID(); });

    // The second import takes fresh photo IDs after the largest, and its groups other names.
    reopen();
    ASSERT_TRUE(exchange->ImportAT(file, project.get(), L""));
    reopen();
    // The first import's groups fill the indices 0 to groups - 1, so group(groups) is the first
    // group of the second import.
    const std::size_t groups = expected.groupNames.size();
    ASSERT_GE(groups, 1U);
    // If the largest id in the document is 41, the second import starts at 42.
    const int firstFreshId = expected.LargestPhotoId() + 1;
    if (!expected.groupNames[0].empty()) {
      EXPECT_EQ(group(groups).GetName(), utf8ToWide(expected.groupNames[0] + "_1"));
    }
    if (!group(groups).GetPhotos().empty()) {
      EXPECT_EQ(group(groups).GetPhotos()[0]->GetID(), firstFreshId);
    }
    if (!expected.tiePoints.empty()) {
      EXPECT_GE(block().GetTracks()->back().measurements[0].viewId, firstFreshId);
    }
    // With 42 as the first fresh id and ten photos, the next free id is 52.
    EXPECT_EQ(project->GetUniquePhotoId(),
              firstFreshId + static_cast<int>(expected.photoIds.size()));
    if (rms) {
      // Twice the measurements with the same errors double both the sum and the count, so the RMS
      // stays as it was.
      EXPECT_NEAR(reprojectionRms(2 * expected.TieMeasurements()), *rms, 1e-5);
    }
  });
  // Reports a skip when no document could be projected, since the test would otherwise pass
  // without having compared a single RMS.
  if (reprojected == 0 && !IsSkipped())
    GTEST_SKIP() << "no block document whose cameras and poses reproject";
}

TEST_F(SampleBlockImport, TheBlocksDocumentIsTheTextOfItsTree) {
  SKIP_WITHOUT_SAMPLE("blocks");
  test::forEachBlockDocument([&](const Path& source) {
    startProject(source.stem().string());
    ASSERT_TRUE(exchange->ImportAT(source, project.get(), L""));
    reopen();
    // The ampersand and brackets have to be escaped on writing, or the stored document would not
    // match its tree.
    block().SetDescription(L"mast & <crane>");
    ASSERT_TRUE(block().Save().Succeeded());
    Tree document;
    addTreeValue(document, "AeroTriangulation", block());
    const auto written = decipher(test::readBytes(block().GetATFilePath()));
    ASSERT_TRUE(written);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two whole documents.
    EXPECT_TRUE(*written == formatXml(document));
    EXPECT_EQ(test::occurrences(*written, "<Photo>"),
              test::readSampleBlock(source).photoIds.size());
  });
}

TEST_F(Import, CameraParametersComeInEveryUnit) {
  const std::string offset = "<PrincipalPoint><xmm>0.1</xmm></PrincipalPoint>";
  // In the first case 35 / 0.005 = 7000 pixels, and the offset of 0.1 mm is 20 pixels. The
  // camera's x axis points up there, so it lowers y from 1999.5 to 1979.5. In the second a pixel
  // is 36 / 6000 = 0.006 mm, and 30 / 0.006 = 5000. In the third the focal length in pixels wins
  // over the one in millimetres, and the offset has no effect without a pixel size. The fisheye
  // takes no focal length, and its centre lacks the half-pixel shift.
  const struct {
    std::string content;
    double focalPixels;
    Eigen::Vector2d principalPoint;
  } cases[] = {
      {"<PixelSize>0.005</PixelSize><FocalLength>35</FocalLength>"
       "<CameraOrientation>XUpYRight</CameraOrientation>" +
           offset,
       7000,
       {2999.5, 1979.5}},
      {"<SensorSize>36</SensorSize><FocalLength>30</FocalLength>", 5000, {2999.5, 1999.5}},
      {"<FocalLength>35</FocalLength><FocalLengthPixels>4000</FocalLengthPixels>" + offset,
       4000,
       {2999.5, 1999.5}},
      {"<CameraModelType>Fisheye</CameraModelType><FocalLengthPixels>9</FocalLengthPixels>",
       0,
       {3000, 2000}}};
  // The cases share one project, and each import appends a group to its block, so the index moves
  // on with the cases.
  std::size_t index = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(import(groupOf(c.content + "<Photo/>")));
    EXPECT_NEAR(group(index).GetFocalLength().value_or(0), c.focalPixels, 1e-9) << c.content;
    EXPECT_EQ(*group(index++).GetPrincipalPoint(), c.principalPoint) << c.content;
  }
}

TEST_F(Import, TheInnermostSystemApplies) {
  ASSERT_TRUE(
      import("<SRSId>3</SRSId>" +
             groupOf("<SRSId>1</SRSId>" + posedPhoto(0) + posedPhoto(1, "<SRSId>2</SRSId>")) +
             "<ControlPoints><SRSId>2</SRSId><ControlPoint><Name>a</Name></ControlPoint>"
             "<ControlPoint><Name>b</Name><SRSId>1</SRSId></ControlPoint></ControlPoints>"));
  const auto& photos = group(0).GetPhotos();
  // Exact, because the group's system 1 is already earth-centred and the numbers pass through
  // unconverted.
  EXPECT_EQ(*photos[0]->GetPose().center, Eigen::Vector3d(7, 45, 100));
  EXPECT_EQ(photos[0]->GetPoseMetaSRS()->definition, "EPSG:4978");
  // The photo's own system 2 overrides the group's, so its centre is converted from longitude and
  // latitude.
  EXPECT_LT((*photos[1]->GetPose().center - kTurinInEcef).norm(), 1e-5);
  // Point a has no system and takes the one of the list; point b names its own.
  EXPECT_EQ(block().GetControlPointList()[0]->GetSRSWKT(), "EPSG:4326");
  EXPECT_EQ(block().GetControlPointList()[1]->GetSRSWKT(), "EPSG:4978");
  EXPECT_TRUE(block().IsGeographic());
  EXPECT_TRUE(!block().IsCompleted() && block().IsCloneCompleted());

  // This goes into the same project, so the block keeps the frame that the first import gave it.
  ASSERT_TRUE(import(groupOf("<Photo/>")));
  EXPECT_TRUE(block().IsGeographic()) << "a file without poses says nothing about the frame";
  startProject("local");
  ASSERT_TRUE(import("<SRSId>3</SRSId>" + groupOf(posedPhoto(0))));
  EXPECT_FALSE(block().IsGeographic());
}

TEST_F(Import, PoseMetadataTakesItsSystemAsThePoseDoes) {
  // Without an SRSId, as opposed to ownMetadata. The cases expect the metadata's own system first,
  // then the group's, then the block's.
  const std::string metadata = concat("<Metadata><Center>", kTurin, "</Center></Metadata>");
  const std::string ownMetadata =
      concat("<Metadata><SRSId>1</SRSId><Center>", kTurin, "</Center></Metadata>");
  const struct {
    std::string blockSystem, groupSystem, inPose;
    const char* expected;
  } cases[] = {
      {"", "<SRSId>2</SRSId>", metadata, "EPSG:4326"},
      {"<SRSId>1</SRSId>", "<SRSId>2</SRSId>", metadata, "EPSG:4326"},
      {"<SRSId>1</SRSId>", "", metadata, "EPSG:4978"},
      {"<SRSId>3</SRSId>", "<SRSId>2</SRSId>", ownMetadata, "EPSG:4978"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index);
    startProject(std::to_string(index++));
    ASSERT_TRUE(import(c.blockSystem + groupOf(c.groupSystem + posedPhoto(0, c.inPose))));
    // The system of the metadata must survive saving and loading, not just the import.
    reopen();
    const Photo& photo = *group(0).GetPhotos().at(0);
    ASSERT_TRUE(photo.GetPoseMetaSRS());
    EXPECT_EQ(photo.GetPoseMetaSRS()->definition, c.expected);
    // The recorded centre keeps the document's numbers under whichever system applies; it is not
    // converted as a pose is.
    EXPECT_EQ(*photo.GetPoseMeta()->center, Eigen::Vector3d(7, 45, 100));
  }
}

TEST_F(Import, PointsKeepOnlyWhatIsUsable) {
  ASSERT_TRUE(import(
      groupOf(posedPhoto(5) + "<Photo/>" + posedPhoto(0)) +
      "<ControlPoints><ControlPoint><Name>a</Name><Category>Vertical</Category>" +
      measurementsIn({5, 99}) +
      "<Measurement><PhotoId>0</PhotoId></Measurement></ControlPoint></ControlPoints><TiePoints>"
      "<TiePoint/><TiePoint><Position/><Color><Red>0.003921</Red><Green>7</Green><Blue>-1</Blue></"
      "Color>" +
      measurementsIn({99, 0}) + "</TiePoint></TiePoints>"));
  // Ids written in the document are reserved before photos without one are numbered, so the middle
  // photo cannot get 0.
  EXPECT_EQ(group(0).GetPhotos()[1]->GetID(), 1) << "0 belongs to a later photo";
  const ControlPoint& point = *block().GetControlPointList().at(0);
  // Photo 99 does not exist and the measurement in photo 0 has no coordinates, so only the one in
  // photo 5 remains.
  EXPECT_EQ(point.GetMeasurements().size(), 1U);
  EXPECT_EQ(point.GetHorizontalPrecision(), 0.01);
  // The tie point without a position is dropped; the one with an empty Position element is kept.
  ASSERT_EQ(block().GetTracks()->size(), 1U);
  // Colours are scaled by 255, rounded and clamped: 0.003921 gives 0.9999 and so 1, where
  // truncation would give 0. Green 7 stops at 255 and blue -1 at 0.
  EXPECT_THAT(block().GetTracks()->front().flags, ElementsAre(1, 255, 0, 1));
  EXPECT_EQ(block().GetTracks()->front().measurements.size(), 1U);
}

TEST_F(Import, TiePointsMayComeBeforeThePhotosAndSystemsTheyNeed) {
  // The tie points are taken as they are read, and what they refer to may come later.
  const std::string tiePoints = "<TiePoints><TiePoint><Position>" + std::string(kTurin) +
                                "</Position>" + measurementsIn({4, 2000000000, 99}) +
                                "</TiePoint><SRSId>2</SRSId></TiePoints>";
  // 2,000,000,000 is still below 2^31 - 1 = 2,147,483,647, so it is a valid id, though far from
  // its neighbour 4.
  const std::string photos = groupOf(posedPhoto(4) + posedPhoto(2000000000));
  const std::string orders[] = {photos + tiePoints, tiePoints + photos};
  for (const std::string& content : orders) {
    startProject(content == orders[0] ? "usual" : "reversed");
    ASSERT_TRUE(import(content));
    ASSERT_EQ(block().GetTracks()->size(), 1U);
    const core::CalibrationPoint& track = block().GetTracks()->front();
    // The SRSId stands after the tie point in its list, yet the position has to be converted by
    // it.
    EXPECT_LT((track.position - kTurinInEcef).norm(), 1e-5);
    // The measurement in photo 99 is dropped, but only once the whole document shows that there is
    // no such photo.
    ASSERT_EQ(track.measurements.size(), 2U);
    EXPECT_EQ(track.measurements[0].viewId, 4);
    EXPECT_EQ(track.measurements[1].viewId, 2000000000);
    EXPECT_EQ(track.measurements[1].pixel, Eigen::Vector2d(1, 2));
  }
}

TEST_F(Import, TheFileCannotChooseWhereItsBlockIsStored) {
  // White space around a usable name is trimmed, while a name with path steps is replaced by "AT".
  const std::pair<const char*, const wchar_t*> cases[] = {
      {" 北区\n", L"北区"}, {"../../x", L"AT"}, {"", L"AT"}};
  int index = 0;
  for (const auto& [nameInFile, name] : cases) {
    startProject(std::to_string(index++));
    ASSERT_TRUE(import(concat("<Name>", nameInFile, "</Name>")));
    EXPECT_EQ(block().GetName(), name);
  }
}

// The good part comes first in each case, so something has already been read by the time the error
// appears.
TEST_F(Import, ABadFileLeavesTheProjectAsItWas) {
  const std::string good = groupOf(posedPhoto(0));
  const std::string offTheEarth = "<x>7</x><y>450</y>";
  const std::pair<std::string, const char*> cases[] = {
      {good + "<Cut>", "BlockExchangeXMLReader Parse Failed"},
      {good + "</Block><Block>", "blocks is more than one:"},
      {good + groupOf(posedPhoto(1, "<SRSId>2</SRSId>", offTheEarth)), "outside its reference"},
      {good + "<TiePoints><SRSId>2</SRSId><TiePoint><Position>" + offTheEarth +
           "</Position></TiePoint></TiePoints>",
       "outside its reference"}};
  for (const auto& [content, message] : cases) {
    EXPECT_FALSE(import(content));
    EXPECT_THAT(log.Take(), HasSubstr(message));
    // One bad file fails the whole list: the photos of good.xml, read before it, must not stay
    // either.
    EXPECT_FALSE(exchange->ImportATs({writeDocument(good, "good.xml"), writeDocument(content)},
                                     project.get(), L""));
    // No import has succeeded so far, so this one block is the project's own.
    EXPECT_EQ(project->GetATs().size(), 1U);
    EXPECT_EQ(project->GetPhotoGroups()->GetNumPhotos(), 0);
    // Ids handed out during a failed import must be given back, or the next import would leave a
    // gap.
    EXPECT_EQ(project->GetUniquePhotoId(), 0);
  }
  test::writeBytes(folder / "system.xml",
                   "<BlocksExchange><SpatialReferenceSystems><SRS><Id>0</Id><Definition>?"
                   "</Definition></SRS></SpatialReferenceSystems><Block/></BlocksExchange>");
  EXPECT_FALSE(exchange->ImportAT(folder / "system.xml", project.get(), L""));
  // None of the imports in this test succeeded, so nothing may have saved the project to disk.
  EXPECT_FALSE(pathExists(folder / "project"));
}

// An id clamped into 32 bits would put the measurements of many photos on one, and a coordinate
// that is not finite would become 0 or fail the block's divisions later without a word: the
// document is refused, naming the element.
TEST_F(Import, RefusesNumbersThatNoFieldHolds) {
  const std::string tiePoint = "<TiePoints><TiePoint><Position>" + std::string(kTurin) +
                               "</Position>" + measurementsIn({4}) + "</TiePoint></TiePoints>";
  // Several ids are chosen to hit photo 4 if cut to 32 bits: 4294967300 is 2^32 + 4, and
  // 8589934596 is 2 * 2^32 + 4. 2147483648 is the first value above the range. The last case
  // differs: 1e-400 is too small for a double but reads as 0, so it is accepted, and its null
  // message says that no refusal is expected.
  const struct {
    const char* name;
    std::string content;
    const char* refused;
  } cases[] = {
      {"photo id beyond 32 bits", groupOf(posedPhoto(4) + "<Photo><Id>4294967300</Id></Photo>"),
       "element Id:4294967300"},
      {"photo id of 2^31", groupOf(posedPhoto(4) + "<Photo><Id>2147483648</Id></Photo>"),
       "element Id:2147483648"},
      {"photo id beyond 64 bits", groupOf("<Photo><Id>-99999999999999999999</Id></Photo>"),
       "element Id:-99999999999999999999"},
      {"measured photo",
       groupOf(posedPhoto(4)) + "<TiePoints><TiePoint><Position>" + kTurin +
           "</Position><Measurement><PhotoId>8589934596</PhotoId></Measurement>"
           "</TiePoint></TiePoints>",
       "element PhotoId:8589934596"},
      {"nan in a pose", groupOf(posedPhoto(4, "", "<x>nan</x><y>45</y><z>100</z>")),
       "element x:nan"},
      {"inf in a pose", groupOf(posedPhoto(4, "", "<x>7</x><y>-inf</y><z>100</z>")),
       "element y:-inf"},
      {"beyond a double in a tie point",
       groupOf(posedPhoto(4)) + "<TiePoints><TiePoint><Position><x>7</x><y>45</y><z>1e400</z>"
                                "</Position></TiePoint></TiePoints>",
       "element z:1e400"},
      {"too small for a double, which is 0",
       groupOf(posedPhoto(4, "", "<x>7</x><y>45</y><z>1e-400</z>")) + tiePoint, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startProject(c.name);
    // A case without a message is one that must import, so the pointer doubles as the expected
    // result.
    EXPECT_EQ(import(c.content), !c.refused);
    const std::string lines = log.Take();
    if (c.refused) {
      EXPECT_THAT(lines, HasSubstr(concat("[ERROR]")));
      EXPECT_THAT(lines, HasSubstr(concat("number out of range in the ", c.refused)));
      EXPECT_EQ(project->GetPhotoGroups()->GetNumPhotos(), 0);
    }
  }
}

// A block of other ids could hold the same number in every measurement.
TEST_F(Import, RefusesADocumentOfManyNumbersOutOfRangeInOneLine) {
  std::string tiePoints = "<TiePoints>";
  // All 600 ids, from 2147483648 up to 2147484247, lie beyond 32 bits. The log must hold one line,
  // naming the first of them.
  for (int i = 0; i < 600; ++i) {
    tiePoints += concat("<TiePoint><Position>", kTurin, "</Position><Measurement><PhotoId>",
                        2147483648LL + i, "</PhotoId></Measurement></TiePoint>");
  }
  startProject("many");
  EXPECT_FALSE(import(groupOf(posedPhoto(4)) + tiePoints + "</TiePoints>"));
  const std::string lines = log.Take();
  EXPECT_EQ(test::occurrences(lines, "out of range"), 1U) << lines.substr(0, 2000);
  EXPECT_THAT(lines, HasSubstr("number out of range in the element PhotoId:2147483648"));
  EXPECT_EQ(project->GetPhotoGroups()->GetNumPhotos(), 0);
}

TEST_F(Import, ARepeatedPhotoIdGivesItsMeasurementsToTheLaterPhotoAndSaysSo) {
  ASSERT_TRUE(import(groupOf(posedPhoto(4) + posedPhoto(4)) + "<TiePoints><TiePoint><Position>" +
                     kTurin + "</Position>" + measurementsIn({4}) + "</TiePoint></TiePoints>"));
  EXPECT_THAT(log.Text(), HasSubstr("[WARNING]"));
  EXPECT_THAT(log.Text(), HasSubstr("photo id repeated, its measurements go to the later photo:4"));
  const auto photos = group(0).GetPhotos();
  // The repeated id costs no photo: both stay, and only the measurements have to choose between
  // them.
  ASSERT_EQ(photos.size(), 2U);
  ASSERT_EQ(block().GetTracks()->size(), 1U);
  // Compared with the later photo's actual ID, so the test does not depend on which of the two
  // keeps the number 4.
  EXPECT_EQ(block().GetTracks()->front().measurements.at(0).viewId, photos[1]->GetID());
}

// A width of -100 would wrap to 4,294,967,196 pixels, and one of 2,000,000,000 would import at once
// and then keep a first division busy for minutes.
TEST_F(Import, RefusesImageSizesThatNoCameraHas) {
  constexpr double kMostSeconds = 2;
  constexpr double kMostMegabytes = 300;
  // 200,000 is the largest side accepted and 200,001 is refused. The limit holds for each side
  // alone: 200,000 by 200,000 passes, although its 40 billion pixels do not fit in 32 bits.
  const struct {
    int width, height;
    bool accepted;
  } cases[] = {{2000000000, 4000, false}, {-100, 4000, false},    {6000, 0, false},
               {200001, 4000, false},     {200000, 200000, true}, {6000, 4000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const std::string group =
        concat("<Photogroups><Photogroup><Name>Cam</Name><ImageDimensions><Width>", c.width,
               "</Width><Height>", c.height, "</Height></ImageDimensions>", posedPhoto(0),
               "</Photogroup></Photogroups>");
    bool imported = false;
    // Only the import is measured; the document's text is built beforehand.
    const test::Cost cost = test::measure([&] { imported = import(group); });
    EXPECT_EQ(imported, c.accepted);
    // Holds both ways: the message must appear for a refused size and must be absent for an
    // accepted one. Take() has to empty the log, or the lines of earlier cases would fail the
    // accepted ones.
    EXPECT_EQ(log.Take().find("photo group image size out of range:") == std::string::npos,
              c.accepted);
    EXPECT_LT(cost.seconds, kMostSeconds);
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);

    // A block's own document is read all the same, but without the size.
    Tree document;
    document.put("ImageWidth", c.width);
    document.put("ImageHeight", c.height);
    // Created without an owner, because readPhotoGroup alone is under test here.
    const RefPtr<PhotoGroup> read = PhotoGroup::Create(nullptr, CameraType::Perspective);
    readPhotoGroup(document, *read);
    EXPECT_EQ(read->GetImageSize().has_value(), c.accepted);
    EXPECT_EQ(log.Take().find("photo group image size out of range:") == std::string::npos,
              c.accepted);
  }
}

// A survey of 2,000 photos and 200,000 tie points, in a document of 116 MB that gives no depths:
// the import finds the depths that the survey's own block had, and holds little more than the block
// it makes, some 45 MB. Keeping the tie points' records, or a second copy of the tracks, would take
// it over the bound; so would copying the block's tracks when a second document adds its own.
TEST_F(Import, ASurveySizedBlockCostsLittleMoreThanItsModel) {
  // Scaled by kSlowdown so that slower test builds get a longer limit.
  constexpr double kMostSeconds = 20 * test::kSlowdown;
  constexpr double kMostMegabytes = 65;
  const Path file = folder / "survey.xml";
  std::vector<double> depths;
  {
    // The survey, the source project and its block live only inside these braces, so the fixture's
    // imports are measured after they have been let go.
    test::SyntheticSurvey survey;
    survey.frame = test::SyntheticSurvey::Frame::Ecef;
    survey.photosPerStrip = 50;
    survey.strips = 40;
    survey.trackCount = 200'000;
    const RefPtr<Project> source = Project::Create();
    const auto surveyed = test::addSurveyBlock(*source, *survey.Build());
    surveyed->GetPhotoGroups()->ForEachPhoto([&](Photo& photo) {
      // The depths must be copied before SetDepths clears them. Each photo adds three values,
      // 6,000 in all for 50 * 40 = 2,000 photos.
      depths.insert(depths.end(),
                    {photo.GetNearDepth(), photo.GetMedianDepth(), photo.GetFarDepth()});
      photo.SetDepths(0, 0, 0);
    });
    ATExportOptions options;
    options.ExportTiePoints = true;
    ASSERT_TRUE(exchange->ExportAT(file, surveyed.get(), options));
  }

  // The second round adds to the block of the first under the same bounds, although that block is
  // already full.
  for (const char* round : {"into a new block", "into that block"}) {
    SCOPED_TRACE(round);
    bool imported = false;
    const test::Cost cost =
        test::measure([&] { imported = exchange->ImportAT(file, project.get(), L""); });
    ASSERT_TRUE(imported);
    EXPECT_LT(cost.seconds, kMostSeconds);
    // The peak is compared only in builds where the measured memory is that of the test itself.
    if (test::kMemoryIsTheTests) {
      EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
    }
  }
  // The second document's photos came after the first's, with the same depths.
  std::size_t next = 0;
  block().GetPhotoGroups()->ForEachPhoto([&](Photo& photo) {
    for (const double depth : {photo.GetNearDepth(), photo.GetMedianDepth(), photo.GetFarDepth()}) {
      // The index wraps after the first document's 6,000 values, so value 6,000 is compared with
      // depth 0 again.
      EXPECT_NEAR(depth, depths.at(next++ % depths.size()), 1e-6);
    }
  });
  // Also fails if the block has too few photos, which the loop alone would not notice.
  EXPECT_EQ(next, 2 * depths.size());
  EXPECT_EQ(block().GetTracks()->size(), 400'000U);
}

TEST_F(Import, SeveralFilesGetPrefixesAndTheirControlPointsCount) {
  std::string points;
  // Three control points, each measured in three photos, are enough for the block to be adjusted
  // by them.
  for (const char* name : {"a", "b", "c"}) {
    points += concat("<ControlPoint><Name>", name, "</Name>", measurementsIn({7, 8, 9}),
                     "</ControlPoint>");
  }
  const Path file = writeDocument("<Name>B</Name>" +
                                  groupOf("<FocalLengthPixels>9</FocalLengthPixels>" +
                                          posedPhoto(7) + posedPhoto(8) + posedPhoto(9)) +
                                  "<ControlPoints>" + points + "</ControlPoints>");
  // The list succeeds although its second file is missing, and the same file may appear twice.
  ASSERT_TRUE(exchange->ImportATs({file, folder / "missing.xml", file}, project.get(), L""));
  EXPECT_EQ(block().GetName(), L"AT task");
  // The prefix counts the files that were read, not their places in the list: the last file is
  // third but gets 1.
  EXPECT_EQ(group(0).GetName(), L"0_B_Cam");
  EXPECT_EQ(group(1).GetName(), L"1_B_Cam");
  // The ids 7, 8 and 9 are not kept here: the six photos of both files are numbered from 0, so the
  // last one is 5.
  EXPECT_EQ(group(1).GetPhotos().back()->GetID(), 5);
  EXPECT_EQ(block().GetControlPointList().at(0)->GetName(), L"B_a");
  EXPECT_EQ(block().GetATOptions()->GetPositionMode(),
            ATOptions::PositionMode::AdjustFromControlPoint);
}

}  // namespace
}  // namespace quiltmere::master
