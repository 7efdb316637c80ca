/*
 * Checks how a block's document, its backup and its result files survive edits, failures and
 * renaming. The usual path is to change the block, save, reopen the project and compare, because
 * the first use after reopening has to read the block from disk. A save turns the previous
 * document into the backup, and many tests rely on that order to know which state each file holds.
 * Damage is made by rewriting the files directly, and a full disk is imitated with a limit on file
 * size that lasts for the enclosing scope. The last tests follow tracks through clones, for their
 * content and for the memory they take.
 */
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/LanguageTools.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/TreeText.h"
#include "master/project/Backup.h"
#include "master/project/TiePoints.h"
#include "tests/master/project/ProjectFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SyntheticSurvey.h"

namespace quiltmere::master {
namespace {

using test::readBytes;
using test::writeBytes;
using testing::ElementsAre;
using testing::HasSubstr;
using Adjustment = ATOptions::AdjustKeepStatus;

class BlockStorage : public ProjectFixture {
 protected:
  /// Leaves the description "older" in the backup and "newer" in the document.
  void SaveTwice() {
    // The second save moves the document with "older" into the backup before it writes "newer". A
    // test that then reads "older" knows that it was served from the backup.
    for (const wchar_t* description : {L"older", L"newer"}) {
      Block().SetDescription(description);
      ASSERT_TRUE(project_->Save().Succeeded());
    }
  }
};

TEST_F(BlockStorage, EachKindOfChangeIsSavedWhenItIsTheFirstUseOfTheBlock) {
  addControlPoint(Block(), L"P1", "", {1, 2, 3});
  // The block gets its own copy of the list, so the cloud added next belongs to the block and not
  // to the project.
  Block().SetPointClouds(project_->GetPointClouds()->Clone());
  addCloud(*Block().GetPointClouds(), "");
  using Block = AeroTriangulation;
  // The cases run in order on one block and their changes add up. Removing the clouds has to come
  // last, since the case before it needs a cloud to edit.
  const struct {
    const char* name;
    std::function<void(Block&)> change;
    std::function<bool(Block&)> holds;
  } cases[] = {
      {"description", [](Block& b) { b.SetDescription(L"d"); },
       [](Block& b) { return b.GetDescription() == L"d"; }},
      {"alias", [](Block& b) { b.SetAlias(L"a"); },
       [](Block& b) { return b.Load().Succeeded() && b.GetAlias() == L"a"; }},
      {"completed", [](Block& b) { b.SetCompleted(true); },
       [](Block& b) { return b.IsCompleted(); }},
      {"option", [](Block& b) { b.GetATOptions()->SetSamplingFactor(2); },
       [](Block& b) { return b.GetATOptions()->GetSamplingFactor() == 2; }},
      {"control point", [](Block& b) { b.GetControlPointList()[0]->SetCheckPoint(true); },
       [](Block& b) { return b.GetControlPointList()[0]->IsCheckPoint(); }},
      {"group", [](Block& b) { b.GetPhotoGroups()->GetGroups()[0]->SetAlias(L"g"); },
       [](Block& b) { return b.GetPhotoGroups()->GetGroups()[0]->GetAlias() == L"g"; }},
      {"photo", [](Block& b) { b.GetPhotoGroups()->GetPhoto(1)->SetPhotoFile(L"x.jpg"); },
       [](Block& b) { return b.GetPhotoGroups()->GetPhoto(1)->GetPhotoName() == L"x.jpg"; }},
      {"cloud", [](Block& b) { b.GetPointClouds()->GetPointCloud(0)->SetSRS("Local"); },
       [](Block& b) { return b.GetPointClouds()->GetPointCloud(0)->GetSRS() == "Local"; }},
      {"no clouds", [](Block& b) { b.SetPointClouds(nullptr); },
       [](Block& b) { return !b.GetPointClouds(); }}};
  for (const auto& c : cases) {
    // Reopening leaves the block unread, so the change is the first thing that touches it. A
    // setter that did not read the document first would save a block with nothing but the change
    // in it, which the count of four photos would show.
    SaveAndReopen();
    c.change(*project_->GetAT(L"A"));
    SaveAndReopen();
    EXPECT_TRUE(c.holds(*project_->GetAT(L"A"))) << c.name;
    EXPECT_EQ(Group().GetPhotos().size(), 4u) << c.name;
  }
}

TEST_F(BlockStorage, ReadingABlockDoesNotRewriteIt) {
  // Neither a pose's key nor an attitude survives the document, so it does not come back the same.
  auto* systems = core::SpatialReferenceManager::Instance();
  PoseMetaData meta;
  meta.srsId = systems->GetWGS84()->GetKey();
  meta.center = Eigen::Vector3d(7, 45, 400);
  meta.attitude = Eigen::Vector3d(10, 20, 30);
  PhotoOfA(0).SetPoseMeta(meta);
  PhotoOfA(0).SetPose({systems->GetECEF()->GetKey(), Eigen::Vector3d(1, 2, 3)});
  addControlPoint(Block(), L"P1", "EPSG:4326", {7, 45, 300});
  SaveAndReopen();

  Eigen::Vector2d origin;
  EXPECT_TRUE(Block().GetENUOrigin(origin));
  EXPECT_EQ(Group().GetAlias(), L"camera");
  ASSERT_TRUE(project_->Save().Succeeded());
  // A second write would have turned the first document into a backup, so the absence of one
  // proves that nothing was written.
  EXPECT_FALSE(pathExists(blockBackup_));

  Group().SetSkew(0.5);
  ASSERT_TRUE(project_->Save().Succeeded());
  const std::string written = readBytes(blockFile_);
  // The real change above was saved and is no longer pending, so this save has to leave the file
  // byte for byte as it is.
  ASSERT_TRUE(project_->Save().Succeeded());
  EXPECT_EQ(readBytes(blockFile_), written);
  EXPECT_TRUE(pathExists(blockBackup_));
}

TEST_F(BlockStorage, TheDocumentKeepsWhatOtherProgramsPutThere) {
  ASSERT_TRUE(project_->Save().Succeeded());
  EditDocument(blockFile_, [](Tree& document) {
    Tree& block = document.get_child("AeroTriangulation");
    // The name in the document is not believed: the block goes on as A and writes that back, so a
    // foreign path in this place has no effect.
    block.put("Name", "../elsewhere");
    block.put("CreatedTime", "2020-12-25T10:55:25");
    block.put("LastModifiedTime", "2020-12-25T10:55:25");
    block.erase("PositioningType");
    block.put("TrackPointSize", "2.5");
    block.put("ENUOrigin", "22.54305,114.05793951");
    block.put("ATType", 3);
    block.put("ImagePathModifiedTime", "2021-01-02T03:04:05");
    for (const char* id : {"9", "x", "9"}) block.add("UnusedId", id);
  });
  Reopen();
  // Of the three values added, "x" is no number and the second 9 is a duplicate, which leaves one
  // 9. The photos 0 to 3 join the list because none of them has a pose.
  EXPECT_THAT(Block().GetUnusedIds(), ElementsAre(0, 1, 2, 3, 9));
  // Only a modified block is written, so some change is needed for the save below to produce a new
  // document.
  Group().SetSkew(0.5);
  ASSERT_TRUE(Block().Save().Succeeded());

  EditDocument(blockFile_, [](Tree& document) {
    const Tree& block = document.get_child("AeroTriangulation");
    std::string keys;
    for (const auto& child : block) keys += child.first + " ";
    // Known elements return to their fixed places even if they were added at the end, as ENUOrigin
    // was. The two that the block does not know are kept and follow after them.
    EXPECT_EQ(keys,
              "ID Name Alias Description GUID CreatedTime LastModifiedTime PositioningType "
              "CameraUpdated Completed CloneCompleted TrackPointSize ATOptions ENUOrigin "
              "PhotoGroups ControlPoints TiePoints UnusedId UnusedId UnusedId UnusedId UnusedId "
              "ATType ImagePathModifiedTime ");
    const std::pair<const char*, const char*> values[] = {
        {"Name", "A"},
        {"CreatedTime", "2020-12-25T10:55:25"},
        {"PositioningType", "0"},
        {"TrackPointSize", "2.5"},
        {"ENUOrigin", "22.54305,114.0579395"},
        {"ATType", "3"},
        {"ImagePathModifiedTime", "2021-01-02T03:04:05"}};
    for (const auto& [key, value] : values) EXPECT_EQ(block.get(key, ""), value) << key;
    // Times in this format sort as text, so any time from 2021 on is greater than "2021", while
    // the 2020 value put in above would be less.
    EXPECT_GT(block.get("LastModifiedTime", ""), "2021");
  });
}

// Only the first list counts, as for a reader of the whole tree, and a second one as large as a
// survey must not stand in memory whole.
TEST_F(BlockStorage, ASecondListOfPhotoGroupsIsLeftOutWithALine) {
  ASSERT_TRUE(project_->Save().Succeeded());
  EditDocument(blockFile_, [](Tree& document) {
    Tree& block = document.get_child("AeroTriangulation");
    block.add_child("PhotoGroups", block.get_child("PhotoGroups"));
  });
  Reopen();
  // Asking for the groups is what reads the block, so the log is taken only after it. Had both
  // lists counted, there would be eight photos.
  EXPECT_EQ(Block().GetPhotoGroups()->GetNumPhotos(), 4);
  EXPECT_THAT(log_.Take(), HasSubstr("holds a second PhotoGroups, which is left out:"));
}

// Writing the tree whole held it, its text and the enciphered text at once: 450 MB for these 35 MB
// of text.
TEST_F(BlockStorage, ALargeBlockIsWrittenAsItIsMadeWithTheBytesOfItsTree) {
  constexpr double kMostSeconds = 20;
  // Guards the memory limit: if the document shrank, staying below eight megabytes would prove
  // little.
  constexpr double kLeastDocumentBytes = 30e6;
  constexpr double kMostMegabytes = 8;
  test::SyntheticSurvey survey;
  survey.photosPerStrip = 100;
  survey.strips = 200;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  survey.trackCount = 0;
  const core::SpatialReference* wgs84 = core::SpatialReferenceManager::Instance()->GetWGS84();
  const RefPtr<core::Calibration> flight = survey.Build();
  for (const core::View& view : flight->views) {
    PoseMetaData meta;
    meta.srsId = wgs84->GetKey();
    meta.center = Eigen::Vector3d(7 + view.id * 1e-5, 45 - view.id * 1e-5, 400.25);
    meta.ypr = Eigen::Vector3d(90.1, -89.9, 0.1);
    // 100 * 200 makes 20000 photos. Their IDs start at 10 to keep clear of the fixture's 0 to 3,
    // so the control point below, seen in 10, 11 and 12, refers to the first three of them.
    Photo* photo = Photo::Create(view.imagePath, view.id + 10, Photo::Metadata::Skip);
    photo->SetPose({0, view.pose->pose});
    photo->SetPoseMeta(meta);
    Group().AddPhoto(photo);
  }
  // The name has characters that must be escaped in XML, and the description is nothing but
  // blanks, which a careless writer would drop. Both have to match the text made from the tree.
  addControlPoint(Block(), L"P & <1>", "EPSG:4326", {7, 45, 300}, {10, 11, 12});
  Block().SetDescription(L"  ");

  const test::Cost cost = test::measure([&] { ASSERT_TRUE(Block().Save().Succeeded()); });
  // The tree and its text are built only after the measurement, as they would otherwise count
  // towards the peak of the save.
  Tree document;
  addTreeValue(document, "AeroTriangulation", Block());
  const std::string expected = formatXml(document);
  const auto written = decipher(readBytes(blockFile_));
  ASSERT_TRUE(written);
  // The comparison is reduced to a bool so that a failure prints the position of the first
  // difference and not two texts of 30 MB.
  EXPECT_TRUE(*written == expected)
      << "the document differs from its tree from byte "
      << std::mismatch(written->begin(), written->end(), expected.begin(), expected.end()).first -
             written->begin();
  EXPECT_LT(cost.seconds, kMostSeconds);
  EXPECT_GT(expected.size(), kLeastDocumentBytes);
  if (test::kMemoryIsTheTests) {
    EXPECT_LT(cost.peakMegabytes, kMostMegabytes);
  }
}

// A name imported from another's document may hold any character; two saves must leave a block,
// and a backup, that read back with it.
TEST_F(BlockStorage, ANameWithAControlCharacterSurvivesSavesAndReopening) {
  for (const wchar_t control : {L'\0', L'\x01', L'\x1f'}) {
    // Appending the character keeps a null in the middle of the string, which a literal read up to
    // its terminator would lose.
    const std::wstring name = std::wstring(L"A") + control + L"B";
    addControlPoint(Block(), name, "EPSG:32632", {5e5, 5e6, 0}, {0, 1});
  }
  SaveAndReopen();
  // Without a change the second save would write nothing and there would be no backup to read
  // below.
  Block().MarkModified();
  SaveAndReopen();
  for (const Path& document : {blockFile_, blockBackup_}) {
    SCOPED_TRACE(document.string());
    const RefPtr<AeroTriangulation> read = AeroTriangulation::Create(L"A", nullptr);
    ASSERT_TRUE(read->LoadFromFile(document).Succeeded());
    EXPECT_EQ(read->GetPhotoGroups()->GetNumPhotos(), 4);
    std::vector<std::wstring> names;
    for (const auto& point : read->GetControlPoints()->GetPoints())
      names.push_back(point->GetName());
    // The length 3 is given because the constructor would otherwise stop at the null. The other
    // names are split into two literals because B is a hex digit: "\x01B" would be the single
    // character 0x1B.
    EXPECT_THAT(names, ElementsAre(std::wstring(L"A\0B", 3),
                                   L"A\x01"
                                   L"B",
                                   L"A\x1f"
                                   L"B"));
  }
}

TEST_F(BlockStorage, ALostDocumentIsRestoredFromItsBackup) {
  SaveTwice();
  removeFile(blockFile_);
  {
    // The backup is copied into place while the project opens, so the limit has to be active
    // during Reopen. Too little room makes the copy fail and leaves the block without a document.
    const test::FileSizeLimit fullDisk(100);
    Reopen();
  }
  EXPECT_THAT(log_.Take(), HasSubstr("copy bak file failed:"));
  EXPECT_EQ(Block().Load().message, L" AT File Not Exists");
  Block().SetDescription(L"empty");
  // The save must fail here: the edit sits on a block whose content was never read, and writing it
  // would push the good backup out with an almost empty document.
  EXPECT_FALSE(Block().Save().Succeeded());

  // With room on the disk, opening the project again repeats the copy. That "older" comes back
  // also shows that the failed attempts left the backup intact.
  Reopen();
  EXPECT_THAT(log_.Text(), HasSubstr(" is lost ,we use bak file"));
  EXPECT_EQ(Block().GetDescription(), L"older");
}

TEST_F(BlockStorage, ADamagedDocumentNeverReplacesTheGoodBackup) {
  SaveTwice();
  const std::string backup = readBytes(blockBackup_);
  writeBytes(blockFile_, readBytes(blockFile_).substr(0, 500));
  Reopen();
  EXPECT_EQ(Block().GetDescription(), L"older");
  Block().SetDescription(L"repaired");
  SaveAndReopen();
  // A normal save would have made the old document the new backup. As that document was damaged,
  // the backup must stay as it was.
  EXPECT_EQ(readBytes(blockBackup_), backup);
  EXPECT_EQ(Block().GetDescription(), L"repaired");
}

TEST_F(BlockStorage, ADamagedDocumentGivesTheSaveBeforeAndIsKeptAside) {
  SaveTwice();
  const std::string backup = readBytes(blockBackup_);
  const std::string markup = decipher(readBytes(blockFile_)).value();
  std::string flipped = markup;
  // Replaces the D of the opening tag, giving "<!escription>". The file can still be deciphered,
  // so the damage is found only when the text is parsed.
  flipped[flipped.find("<Description>") + 1] = '!';
  // The search gives the position of the question mark, so 2 is added to keep both characters of
  // "?>". What remains is a declaration without a root element.
  const std::string declaration = markup.substr(0, markup.find("?>") + 2);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut by two bytes", readBytes(blockFile_).substr(0, readBytes(blockFile_).size() - 2)},
      {"a byte flipped in its markup", encipher(flipped).value()},
      {"only the container's header", encipher("").value()},
      {"cut after the declaration", encipher(declaration).value()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are set again in each round, because the repair at the end of the round before
    // has replaced the document.
    writeBytes(blockFile_, c.bytes);
    writeBytes(blockBackup_, backup);
    Reopen();
    // Discards what was logged on opening. The warning belongs to the first use of the block, when
    // the damage is noticed and the backup is read instead.
    log_.Take();
    EXPECT_EQ(Block().GetDescription(), L"older");
    const std::string told = log_.Take();
    EXPECT_THAT(told, HasSubstr("[WARNING]"));
    EXPECT_THAT(told, HasSubstr("the AT is the one saved before, at "));
    EXPECT_THAT(told, HasSubstr(blockBackup_.string()));
    Block().SetDescription(L"repaired");
    SaveAndReopen();
    // The damaged bytes are put aside under this name before the new document takes their place.
    // Each round replaces the file of the one before, so it holds the latest damage.
    EXPECT_EQ(readBytes(withSuffix(blockFile_, ".damaged")), c.bytes);
    EXPECT_EQ(readBytes(blockBackup_), backup);
    EXPECT_EQ(Block().GetDescription(), L"repaired");
  }
}

TEST_F(BlockStorage, ABlockWithoutDocumentsFailsAndNothingIsWrittenOverItsFolders) {
  Block().SetTracks({{trackIn({0, 1})}});
  SaveTwice();
  removeFile(blockFile_);
  removeFile(blockBackup_);
  // The tracks are stored apart from the document. They are all that is left of the block now, so
  // no later step may replace them.
  const std::string tiePoints = readBytes(resultFile_);
  Reopen();
  log_.Take();
  EXPECT_EQ(Block().Load().code, 1);
  const std::string told = log_.Take();
  EXPECT_THAT(told, HasSubstr("[ERROR]"));
  EXPECT_THAT(told, HasSubstr(blockFile_.string()));
  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  EXPECT_FALSE(Block().ConvertToCalibration(calibration.get(), FocalLengthRule::GuessWhenMissing,
                                            TrackSelection::All));
  // Makes the block modified, so that the project's save has to deal with it. The save then has to
  // report the failure instead of creating a document from the edit alone.
  Block().SetDescription(L"edited");
  EXPECT_EQ(project_->Save().code, 2);
  EXPECT_FALSE(pathExists(blockFile_));
  EXPECT_EQ(readBytes(resultFile_), tiePoints);
}

/// The block's document as `writeTree` makes it, without what reading adds on purpose.
std::string documentOf(const AeroTriangulation& block) {
  Tree document;
  writeTree(document, block);
  // Erasing by name removes all children called that, however many IDs were listed.
  document.erase("UnusedId");
  return formatXml(document);
}

TEST_F(BlockStorage, ReadingAsItParsesGivesTheModelThatTheWholeTreeGives) {
  PhotoGroups& groups = *Block().GetPhotoGroups();
  PhotoGroup* second = PhotoGroup::Create(&groups, CameraType::Fisheye);
  // Blanks at both ends and a character outside ASCII show whether the two ways of reading treat
  // text alike.
  second->SetName(L"  oblique \u4e2d ");
  groups.AddPhotoGroup(second);
  for (int i = 0; i < 3; ++i) {
    Photo* photo = Photo::Create(L"D:/flight/ob " + std::to_wstring(i) + L".jpg", Photo::kNoId,
                                 Photo::Metadata::Skip);
    Pose pose(0, Eigen::Vector3d(500123.25 + i, 5000456.5, 312.75));
    pose.rotation = Eigen::Matrix3d::Identity();
    photo->SetPose(pose);
    second->AddPhoto(photo);
  }
  addControlPoint(Block(), L"GCP <1> & co", "EPSG:32632", {500100.125, 5000400.5, 301.25}, {0, 1});
  addControlPoint(Block(), L"GCP 2", "EPSG:32632", {500200.5, 5000500.25, 302.5}, {1, 2, 3});
  ASSERT_TRUE(project_->Save().Succeeded());
  // What another writer may leave: tie points, comments and blanks between the records.
  EditDocument(blockFile_, [](Tree& document) {
    Tree& block = document.get_child("AeroTriangulation");
    // The reference stays valid while siblings are added, because the tree keeps its nodes in
    // place. It is used again below to copy this group, comment included, into the photo block.
    Tree& firstGroup = block.get_child("PhotoGroups.PhotoGroup");
    firstGroup.push_back({"<xmlcomment>", Tree(" checked ")});
    Tree& photoBlock = block.add_child("PhotoGroups.PhotoBlock", Tree());
    photoBlock.put("Name", "north");
    photoBlock.put("GUID", "5b7d1c3e-0000-4000-8000-000000000001");
    photoBlock.add_child("PhotoGroup", firstGroup);
    photoBlock.put("Color.R", 12);
    Tree& points = block.get_child("TiePoints");
    for (int i = 0; i < 3; ++i) {
      Tree& point = points.add_child("TiePoint", Tree());
      point.put("Name", " tie " + std::to_string(i));
      point.put("GUID", "7f0c6a52-0000-4000-8000-00000000000" + std::to_string(i));
      for (int photo = 0; photo < 3; ++photo) {
        Tree& measurement = point.add_child("Measurement", Tree());
        measurement.put("PhotoID", photo);
        measurement.put("ImagePosition.x", 1000.5 + photo);
        measurement.put("ImagePosition.y", 750.25 + i);
      }
    }
  });
  // A namesake of a list after the first is not read, whoever may have added it.
  EditDocument(blockFile_, [](Tree& document) {
    Tree& block = document.get_child("AeroTriangulation");
    block.add_child("TiePoints", Tree()).add_child("TiePoint.Name", Tree("stray"));
    block.add_child("PhotoGroups", Tree()).add_child("PhotoGroup.Photo.ID", Tree("99"));
  });
  Tree whole;
  ASSERT_TRUE(loadPropertyTree(blockFile_, whole, Storage::Enciphered));
  // The reference block belongs to a project of its own, so reading it cannot touch the block that
  // is reopened from the same document.
  const RefPtr<Project> other = NewProject();
  const RefPtr<AeroTriangulation> reference = AeroTriangulation::Create(L"A", other.get());
  readTree(whole.get_child("AeroTriangulation"), *reference);

  Reopen();
  ASSERT_TRUE(Block().IsLoaded() || Block().Load().Succeeded());
  // The 4 photos of the fixture and the 3 oblique ones. The copies inside the photo block do not
  // count here, and neither does the stray 99 of the second list.
  EXPECT_EQ(Block().GetPhotoGroups()->GetNumPhotos(), 7);
  EXPECT_EQ(Block().GetTiePoints()->GetPoints().size(), 3U);
  ASSERT_EQ(Block().GetPhotoGroups()->GetBlocks().size(), 1U);
  EXPECT_EQ(Block().GetPhotoGroups()->GetBlocks()[0]->GetGroups()[0]->GetPhotos().size(), 4U);
  // Both models are turned back into text by the same writer, so a difference can come only from
  // the way they were read.
  EXPECT_EQ(documentOf(Block()), documentOf(*reference));
}

TEST_F(BlockStorage, ADocumentDamagedHalfWayLeavesNothingOfItInTheBlock) {
  SaveTwice();
  for (int i = 0; i < 400; ++i) {
    Group().AddPhoto(Photo::Create(L"photos/more " + std::to_wstring(i) + L".jpg", Photo::kNoId,
                                   Photo::Metadata::Skip));
  }
  ASSERT_TRUE(project_->Save().Succeeded());
  // The backup now holds the block of four photos, and the document is cut among the others.
  const std::string document = readBytes(blockFile_);
  // The first half holds the group and a good part of its photos, so reading has already filled
  // much of the model when it meets the cut.
  writeBytes(blockFile_, document.substr(0, document.size() / 2));
  Reopen();
  EXPECT_EQ(Block().GetDescription(), L"newer");
  std::vector<int> ids;
  // Photos left from the damaged half would appear after 3, and a group kept from it would make
  // the count below two.
  for (const auto& photo : Group().GetPhotos()) ids.push_back(photo->GetID());
  EXPECT_THAT(ids, ElementsAre(0, 1, 2, 3));
  EXPECT_EQ(Block().GetPhotoGroups()->GetGroups().size(), 1U);
}

TEST_F(BlockStorage, AFailedSaveLeavesBothDocumentsAndCanBeRepeated) {
  SaveTwice();
  const std::string document = readBytes(blockFile_);
  const std::string backup = readBytes(blockBackup_);
  Group().SetSkew(0.5);
  {
    // Even the start of a document does not fit into 100 bytes, so the new one cannot be
    // completed. The existing files must not be touched before it is.
    const test::FileSizeLimit fullDisk(100);
    EXPECT_EQ(Block().Save().message, L"Failed to write AT file");
  }
  EXPECT_EQ(readBytes(blockFile_), document);
  EXPECT_EQ(readBytes(blockBackup_), backup);
  // The failed save must leave the change pending; otherwise this one would see nothing to write
  // and the skew would be lost.
  SaveAndReopen();
  EXPECT_EQ(*Group().GetSkew(), 0.5);
}

TEST_F(BlockStorage, ADiskThatFillsHalfwayThroughTheDocumentLeavesBothDocuments) {
  // Far beyond the buffers on the way to the disk, which fills after the first of them.
  constexpr rlim_t kFreeBytes = 150'000;
  for (int i = 0; i < 2000; ++i) {
    Group().AddPhoto(Photo::Create(L"photos/more/" + std::to_wstring(i) + L".jpg", Photo::kNoId,
                                   Photo::Metadata::Skip));
  }
  SaveTwice();
  const std::string document = readBytes(blockFile_);
  const std::string backup = readBytes(blockBackup_);
  // More than 600000 bytes against 150000 of room, so the disk fills in the middle of the document
  // and not while the last piece is flushed.
  ASSERT_GT(document.size(), 4 * kFreeBytes);
  Group().SetSkew(0.5);
  {
    const test::FileSizeLimit fullDisk(kFreeBytes);
    EXPECT_EQ(Block().Save().message, L"Failed to write AT file");
  }
  EXPECT_EQ(readBytes(blockFile_), document);
  EXPECT_EQ(readBytes(blockBackup_), backup);
  // The document is first written under this name, and a save that fails has to remove the partial
  // file.
  EXPECT_FALSE(pathExists(withSuffix(blockFile_, ".tmp")));
  SaveAndReopen();
  EXPECT_EQ(*Group().GetSkew(), 0.5);
  EXPECT_EQ(Group().GetPhotos().size(), 2004U);
}

TEST_F(BlockStorage, AnUnreadableBlockFailsWhateverNeedsItsContent) {
  ASSERT_TRUE(project_->Save().Succeeded());
  const std::string good = readBytes(blockFile_);
  // Leaves a file that deciphers and parses but holds no block. The bytes written a few steps
  // later cannot even be deciphered, and the two cases give different messages.
  EditDocument(blockFile_, [](Tree& document) { document.clear(), document.add("Other", 1); });
  Reopen();
  EXPECT_EQ(Block().Load().message, L"Load AT File Failed, maybe disk is full");
  writeBytes(blockFile_, "damaged");
  EXPECT_EQ(Block().Load().message, L"Load AT File Failed");

  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  EXPECT_FALSE(Block().ConvertToCalibration(calibration.get(), FocalLengthRule::GuessWhenMissing,
                                            TrackSelection::All));
  EXPECT_EQ(project_->CloneAT(L"A"), nullptr);
  // A rename is recorded in the project and needs nothing from the unreadable document, so the
  // project can still be saved.
  Block().SetName(L"B");
  EXPECT_TRUE(project_->Save().Succeeded());

  // The edit was made to an empty stand-in, so it must not pass for saved when the file is back.
  Block().GetATOptions()->SetSamplingFactor(2);
  writeBytes(blockFile_, good);
  // Uses the block once more now that its file is good again. Even so, the save has to refuse, as
  // the bytes compared below show.
  Block().GetPhotoGroups();
  EXPECT_EQ(project_->Save().code, 2);
  EXPECT_EQ(readBytes(blockFile_), good);
}

TEST_F(BlockStorage, ARenamedBlockKeepsItsContentAndLeavesNoneToANamesake) {
  addControlPoint(Block(), L"P1", "", {1, 2, 3});
  Block().SetTracks({{trackIn({0, 1})}});
  SaveAndReopen();
  Block().SetName(L"B");
  // The old name is free again, but the folder under that name still belongs to the renamed block.
  // The new block must start empty instead of picking up the files there.
  project_->CreateAT(L"A");
  SaveAndReopen();
  EXPECT_EQ(Block(L"B").GetControlPointList().size(), 1u);
  EXPECT_EQ(Block(L"B").GetTracks()->size(), 1u);
  EXPECT_TRUE(Block().GetControlPointList().empty());
  EXPECT_TRUE(Block().GetTracks()->empty());
}

TEST_F(BlockStorage, ARenamedBlockTakesItsOldDocumentsAlongWhenItGoes) {
  SaveAndReopen();
  Block().SetDescription(L"second");
  // The second write is what creates a backup, so that there are two documents to remove.
  ASSERT_TRUE(project_->Save().Succeeded());
  ASSERT_TRUE(pathExists(backupOf(blockFile_)));
  Block().SetName(L"B");
  EXPECT_TRUE(project_->RemoveAT(L"B"));
  // Renaming does not move the files, so removing B has to delete them at the path that still
  // bears the name A.
  EXPECT_FALSE(pathExists(blockFile_) || pathExists(backupOf(blockFile_)));
}

TEST_F(BlockStorage, ARenamedBlockKeepsItsFoldersAndANamesakeGetsOthers) {
  Block().SetTracks({{trackIn({0, 1})}});
  SaveAndReopen();
  const Path colours = resultFile_.parent_path() / "Color.bin";
  writeBytes(colours, "colours");
  Block().SetName(L"B");
  AeroTriangulation* namesake = project_->CreateAT(L"A");
  ASSERT_NE(namesake, nullptr);
  // The folder A is still in use by the block now called B, so the namesake gets the first free
  // one with a number, A_2.
  EXPECT_EQ(namesake->GetATFilePath(),
            folder_ / "Project/Intermediate/AeroTriangulation/A_2/A_2.bin");
  // Where a shared folder ignores case, "b" would meet "B".
  EXPECT_EQ(project_->CreateAT(L"b"), nullptr);
  SaveAndReopen();

  EXPECT_EQ(Block(L"B").GetATFilePath(), blockFile_);
  EXPECT_EQ(Block(L"B").GetTracks()->size(), 1u);
  EXPECT_EQ(Group(L"B").GetPhotos().size(), 4u);
  EXPECT_TRUE(Block().GetTracks()->empty());
  // Takes the name that the clone of B would get. As case is ignored, "B_clone" collides with it
  // and the clone becomes "B_clone2", which is looked up below.
  ASSERT_NE(project_->CreateAT(L"b_clone"), nullptr);
  ASSERT_NE(project_->CloneAT(L"B"), nullptr);
  // Must remove the folder A_2 and not the folder called A, which holds the files of B.
  EXPECT_TRUE(project_->RemoveAT(L"A"));
  SaveAndReopen();
  EXPECT_EQ(readBytes(colours), "colours");
  EXPECT_EQ(readBytes(Block(L"B_clone2").GetResultDir() / "Color.bin"), "colours");
  EXPECT_EQ(Block(L"B").GetTracks()->size(), 1u);
}

TEST_F(BlockStorage, OnlyARenamedBlockNamesItsFolderInTheProject) {
  SaveAndReopen();
  // So the documents of earlier projects, which name no folder, read as they always did.
  Tree document;
  ASSERT_TRUE(loadPropertyTree(file_, document, Storage::Enciphered));
  for (const auto& [key, entry] : document.get_child("Project")) {
    EXPECT_FALSE(findChild(entry, "Folder")) << key;
  }
  Block().SetName(L"B");
  SaveAndReopen();
  ASSERT_TRUE(loadPropertyTree(file_, document, Storage::Enciphered));
  std::vector<std::string> folders;
  for (const auto& [key, entry] : document.get_child("Project")) {
    if (const Tree* folder = findChild(entry, "Folder")) folders.push_back(folder->data());
  }
  // One entry names a folder, and it is the old name: the block is called B and still lives in A.
  EXPECT_THAT(folders, ElementsAre("A"));
}

TEST_F(BlockStorage, ACloneStartsFromTheResultOfItsSourceWithoutItsJob) {
  for (int id = 0; id < 4; ++id) PhotoOfA(id).SetPose({0, core::Pose()});
  Block().SetJobId(std::wstring(L"job"));
  Block().SetCompleted(true);
  Block().SetTracks({{trackIn({0, 1})}});
  SaveAndReopen();
  ASSERT_NE(project_->CloneAT(L"A"), nullptr);
  // Written after the first clone was made, so only the second one can be expected to bring it
  // along.
  writeBytes(resultFile_.parent_path() / "Color.bin", "colours");
  // One photo without a pose is enough to make the second clone compute its cameras afresh, where
  // the first adjusts the ones it was given. In the same way, empty tracks turn Keep into Compute.
  PhotoOfA(3).SetPose({});
  Block().SetTracks(AeroTriangulation::Tracks());
  ASSERT_NE(project_->CloneAT(L"A"), nullptr);
  SaveAndReopen();

  AeroTriangulation& first = Block(L"A_clone");
  EXPECT_TRUE(first.IsCloneCompleted() && !first.IsCompleted() && !first.GetJobId());
  EXPECT_EQ(first.GetID(), 2);
  EXPECT_EQ(first.GetTracks()->size(), 1u);
  EXPECT_EQ(first.GetATOptions()->GetAdjustCenter(), Adjustment::Adjust);
  EXPECT_EQ(first.GetATOptions()->GetAdjustRotation(), Adjustment::Adjust);
  EXPECT_EQ(first.GetATOptions()->GetAdjustTiePoints(), Adjustment::Keep);

  AeroTriangulation& second = Block(L"A_clone2");
  EXPECT_EQ(second.GetAlias(), L"A_" + translate(L"clone") + L"2");
  // If the word had no translation, both sides of the line before would hold the same placeholder
  // and agree, so the translation is checked by itself.
  EXPECT_NE(translate(L"clone"), LanguageTools::kMissing);
  EXPECT_EQ(second.GetATOptions()->GetAdjustCenter(), Adjustment::Compute);
  EXPECT_EQ(second.GetATOptions()->GetAdjustTiePoints(), Adjustment::Compute);
  EXPECT_EQ(readBytes(second.GetResultDir() / "Color.bin"), "colours");
  EXPECT_TRUE(Block().IsCompleted());
}

/// Tracks that differ from each other in position, photos and pixels, from the `first`th on.
AeroTriangulation::Tracks numberedTracks(int count, int first = 0) {
  AeroTriangulation::Tracks tracks(count);
  for (int index = 0; index < count; ++index) {
    const int number = first + index;
    core::CalibrationPoint& track = tracks[index];
    // The steps of 0.25 and 0.5 are exact in binary, so stored values can be compared with ==.
    // Number 10 gives the position (500002.5, 4999995, 10) and is seen in photos 2, 3 and 0, at x
    // 10.5 and y 14.5, 21.75 and 0.
    track.position = Eigen::Vector3d(5e5 + number * 0.25, 5e6 - number * 0.5, number % 97);
    for (const int photo : {number % 4, (number + 1) % 4, (number + 2) % 4}) {
      track.measurements.emplace_back(photo, Eigen::Vector2d(number % 4000 + 0.5, photo * 7.25));
    }
  }
  return tracks;
}

/// Empty when the block holds exactly these tracks, else what differs first.
std::string differenceFrom(const AeroTriangulation::Tracks& expected, AeroTriangulation& block) {
  const auto& tracks = block.GetTracks();
  if (!tracks) return "the tracks cannot be read";
  if (tracks->size() != expected.size()) return concat(tracks->size(), " tracks");
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const auto& read = (*tracks)[index].measurements;
    const auto& wanted = expected[index].measurements;
    // The sizes are compared before std::equal, which takes no end for the second range and would
    // otherwise run past a shorter one.
    const bool same =
        (*tracks)[index].position == expected[index].position && read.size() == wanted.size() &&
        std::equal(read.begin(), read.end(), wanted.begin(), [](const auto& a, const auto& b) {
          return a.viewId == b.viewId && a.pixel == b.pixel;
        });
    if (!same) return concat("track ", index, " differs");
  }
  return {};
}

AeroTriangulation::Tracks joined(AeroTriangulation::Tracks first,
                                 const AeroTriangulation::Tracks& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST_F(BlockStorage, ACloneKeepsItsOwnTracksWhenItOrItsSourceChanges) {
  Block().SetTracks(numberedTracks(3));
  ASSERT_TRUE(project_->Save().Succeeded());
  AeroTriangulation* clone = project_->CloneAT(L"A");
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(differenceFrom(numberedTracks(3), *clone), "");
  // From here on the two differ: the source holds only track 10, the clone holds 0, 1, 2 and then
  // 20 and 21. A store shared between them would show in one of the two comparisons.
  Block().SetTracks(numberedTracks(1, 10));
  clone->AppendTracks(numberedTracks(2, 20));
  ASSERT_TRUE(project_->Save().Succeeded());

  const auto holdsTheirOwn = [&] {
    return differenceFrom(numberedTracks(1, 10), Block()).empty() &&
           differenceFrom(joined(numberedTracks(3), numberedTracks(2, 20)), Block(L"A_clone"))
               .empty();
  };
  EXPECT_TRUE(holdsTheirOwn());
  // Closes the project here before another process opens it. The child then has to find the tracks
  // on disk, and not in a project that was already loaded.
  project_.reset();
  test::ChildProcess reader([&] {
    Reopen();
    const bool held = holdsTheirOwn();
    project_.reset();
    return held;
  });
  EXPECT_TRUE(reader.Succeeded());
  Reopen();
  EXPECT_TRUE(holdsTheirOwn());
}

// Each clone held a copy of its source's tracks as long as the project was open: 434 MB more for
// each clone of a block of 2 million.
TEST_F(BlockStorage, ClonesHoldNoCopyOfTheTracksOnceSaved) {
  constexpr int kTracks = 200'000;
  constexpr int kClones = 4;
  // Of what one copy of the tracks takes, all clones together, or the reading of the source's.
  constexpr double kMostShareOfACopy = 0.25;
  test::resetPeakMemory();
  const double empty = test::residentMegabytes();
  Block().SetTracks(numberedTracks(kTracks));
  // The cost of one copy is measured on the spot, so the limits below are shares of it and hold
  // for any size of track.
  const double copyMegabytes = test::residentMegabytes() - empty;
  ASSERT_TRUE(project_->Save().Succeeded());

  const auto cloneTimes = [&](int count) {
    for (int clone = 0; clone < count; ++clone) ASSERT_NE(project_->CloneAT(L"A"), nullptr);
  };
  // Setting the tracks and saving them may have peaked higher than cloning does, so the peak is
  // reset to count the clones alone.
  test::resetPeakMemory();
  const double saved = test::residentMegabytes();
  cloneTimes(kClones);
  const double heldGrowth = test::residentMegabytes() - saved;
  const double heldPeak = test::peakMegabytes() - saved;
  // Opened anew, the source reads its tracks for a clone, and lets go of them too.
  SaveAndReopen();
  // A new baseline, taken before the block is used again: whatever the source reads for its clones
  // and does not let go of counts as growth.
  const double reopened = test::residentMegabytes();
  cloneTimes(kClones);
  const double readGrowth = test::residentMegabytes() - reopened;
  // The figures go into the test report on every run, also where the limits below are not applied.
  RecordProperty("copyMegabytes", std::to_string(copyMegabytes));
  RecordProperty("clonesGrowthMegabytes", std::to_string(heldGrowth));
  RecordProperty("clonesPeakMegabytes", std::to_string(heldPeak));
  RecordProperty("clonesOfReopenedGrowthMegabytes", std::to_string(readGrowth));
  if (test::kMemoryIsTheTests) {
    EXPECT_LT(heldGrowth, kMostShareOfACopy * copyMegabytes);
    EXPECT_LT(heldPeak, kMostShareOfACopy * copyMegabytes);
    EXPECT_LT(readGrowth, kMostShareOfACopy * copyMegabytes);
  }

  // Built only after the last measurement, since it is itself a full copy of the tracks.
  const AeroTriangulation::Tracks expected = numberedTracks(kTracks);
  EXPECT_EQ(differenceFrom(expected, Block()), "");
  // Two rounds of four make eight clones. These are the first of all, the last made from the
  // tracks in memory and the last made after reopening.
  for (const wchar_t* name : {L"A_clone", L"A_clone4", L"A_clone8"}) {
    EXPECT_EQ(differenceFrom(expected, Block(name)), "") << name;
  }
}

}  // namespace
}  // namespace quiltmere::master
