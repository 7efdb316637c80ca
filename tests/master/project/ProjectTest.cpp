/*
 * Drives whole projects through saving, loading, locking, moving and removal, with real files in a
 * temporary folder. Typically a test saves the fixture's project, alters the files or the open
 * object, then saves or loads again and checks the result code, the log or the bytes on disk.
 * Child processes stand for other users of the same project, and report through the boolean that
 * their function returns. Locks last as long as the project object holds them, so many tests reset
 * project_ or replace it with Reopen before something else opens the files.
 */
#include <boost/filesystem/operations.hpp>

#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/LanguageTools.h"
#include "foundation/storage/TreeFile.h"
#include "master/reconstruction/Production.h"
#include "master/reconstruction/Reconstruction.h"
#include "tests/master/project/ProjectFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSizeLimit.h"

namespace quiltmere::master {
namespace {

using test::readBytes;
using test::writeBytes;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using ProjectTest = ProjectFixture;

Tree& entryOfA(Tree& document) {
  // The blocks share the key "AeroTriangulation", so a lookup by path would give only the first;
  // the loop picks the one by name. The reference points into the document, so a put on it changes
  // what EditDocument saves.
  for (auto& [key, entry] : document.get_child("Project")) {
    if (key == "AeroTriangulation" && entry.get("Name", "") == "A") return entry;
  }
  throw std::runtime_error("no entry");
}

/// A digest of each file below a folder, by its path relative to the folder.
std::map<std::string, std::size_t> contentsUnder(const Path& folder) {
  std::map<std::string, std::size_t> contents;
  for (boost::filesystem::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
    if (!boost::filesystem::is_regular_file(entry->path())) continue;
    contents[entry->path().lexically_relative(folder).string()] =
        std::hash<std::string>()(readBytes(entry->path()));
  }
  return contents;
}

TEST_F(ProjectTest, ChangesMadeInAnotherProcessAreThereOnReopening) {
  // The cloud is added before the block is made, so that the block gets it too; the child changes
  // it there by index 0.
  addCloud(*project_->GetPointClouds(), "EPSG:32632");
  addControlPoint(*project_->CreateAT(L"区块"), L"P1", "EPSG:4326", {7, 45, 300});
  const std::wstring guid = Block(L"区块").GetGUID();
  ASSERT_TRUE(project_->Save().Succeeded());
  project_.reset();

  // What the child changes in memory is not seen here, so the checks after Reopen can pass only
  // through the files.
  test::ChildProcess editor([&] {
    Reopen();
    project_->SetDescription(L"survey");
    project_->SetJobDir("/queue");
    project_->SetJobLockType(LockType::FolderLock);
    project_->SetSpatialReference("EPSG:32633");
    project_->GetPhotoGroups()->GetPhotoGroup(L"camera")->SetSkew(0.25);
    AeroTriangulation& block = Block(L"区块");
    block.SetJobId(std::wstring(L"job"));
    block.GetATOptions()->SetSamplingFactor(4);
    block.GetControlPointList()[0]->SetCheckPoint(true);
    block.GetPointClouds()->GetPointCloud(0)->SetColorMode(7);
    block.GetPhotoGroups()->GetPhoto(2)->SetPose({0, Eigen::Vector3d(1, 2, 3)});
    block.SetTracks({{trackIn({0, 1})}});
    const bool saved = project_->Save().Succeeded();
    project_.reset();
    return saved;
  });
  ASSERT_TRUE(editor.Succeeded());

  Reopen();
  EXPECT_EQ(project_->GetDescription(), L"survey");
  EXPECT_EQ(project_->GetJobDir(), "/queue");
  EXPECT_EQ(project_->GetJobLockType(), LockType::FolderLock);
  EXPECT_EQ(project_->GetSpatialReference()->GetWKT(), "EPSG:32633");
  EXPECT_EQ(project_->GetPointClouds()->GetSize(), 1u);
  EXPECT_EQ(*project_->GetPhotoGroups()->GetPhotoGroup(L"camera")->GetSkew(), 0.25);
  AeroTriangulation& block = Block(L"区块");
  // Must come before the getters below, since a block's content is read on first use.
  EXPECT_FALSE(block.IsLoaded());
  EXPECT_EQ(block.GetJobId().value(), L"job");
  EXPECT_EQ(block.GetGUID(), guid);
  EXPECT_EQ(block.GetATOptions()->GetSamplingFactor(), 4);
  EXPECT_TRUE(block.GetControlPointList().at(0)->IsCheckPoint());
  EXPECT_EQ(block.GetPointClouds()->GetPointCloud(0)->GetColorMode(), 7);
  EXPECT_EQ(block.GetPhotoGroups()->GetPhoto(2)->GetPose().center.value().z(), 3);
  EXPECT_EQ(block.GetTracks()->size(), 1u);
}

TEST_F(ProjectTest, ASecondProcessIsRefusedAndToldWhoHoldsTheProject) {
  // Fixes the user name, so that the end of the message is known: the host name, a space and
  // "ada".
  const test::ScopedVariable user("USERNAME", "ada");
  SaveAndReopen();
  test::ChildProcess second([&] {
    std::wstring message;
    const ResultInfo result = NewProject()->Load(file_, message);
    return result.code == 5 && result.message == L"Lock Project File Failed" &&
           message == translate(L"工程已经被打开") + L"," +
                          translate(L"操作机器的计算机名 用户名是") + L":" +
                          utf8ToWide(getLocalHostName()) + L" ada";
  });
  EXPECT_TRUE(second.Succeeded());
  // The refused process must not take away the holder's info file; it goes when the project itself
  // is released.
  EXPECT_TRUE(pathExists(folder_ / "info"));
  project_.reset();
  EXPECT_THAT(test::namesIn(folder_.Path()), ElementsAre("Project", "site.prj"));
}

TEST_F(ProjectTest, AFailedLoadLeavesNothingThatCouldBeSavedOverTheFile) {
  ASSERT_TRUE(project_->Save().Succeeded());
  // Beside an open project, any document would be refused for the lock of the folder's data.
  const Path loose = folder_ / "loose";
  writeBytes(loose / "damaged.prj", "not a project");
  Tree other;
  other.put("Other", 1);
  ASSERT_TRUE(savePropertyTree(loose / "other.prj", other, Storage::Enciphered));
  const struct {
    const char* file;
    int code;
    const wchar_t *text, *messageKey;
  } cases[] = {{"missing.prj", 1, L"", L"工程文件不存在"},
               {"damaged.prj", 2, L"Load Project File Failed", L"工程文件损坏"},
               {"other.prj", 2, L"Parse Project File Failed", L"解析工程文件失败"},
               {"site.prj", 5, L"Lock Project File Failed", L"工程已经被打开"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const RefPtr<Project> project = NewProject();
    std::wstring message;
    // Only the lock case opens a file beside the project that is still open; the others use the
    // loose folder, so their own fault decides the code.
    const ResultInfo result =
        project->Load((c.code == 5 ? folder_.Path() : loose) / c.file, message);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.message, c.text);
    EXPECT_EQ(message, translate(c.messageKey));
    // Both sides above come from translate, so a missing translation would match itself; this
    // rules that out.
    EXPECT_NE(message, LanguageTools::kMissing);
    // Left without a name and blocks, the project ends Save with code 3 and writes nothing over
    // the file that failed to load.
    EXPECT_TRUE(project->GetATs().empty() && project->GetName().empty());
    EXPECT_EQ(project->Save().code, 3);
  }
  // The lock files here belong to the open project. The loose folder holds none, so the failed
  // loads leave none behind.
  EXPECT_THAT(test::namesIn(folder_.Path()),
              ElementsAre("Project", "info.lock", "loose", "site.prj", "site.prj.lock"));
  EXPECT_THAT(test::namesIn(loose), ElementsAre("damaged.prj", "other.prj"));
}

TEST_F(ProjectTest, SavingTakesTheLockOfTheFileItWrites) {
  ASSERT_TRUE(project_->Save().Succeeded());
  const std::string before = readBytes(file_);
  const RefPtr<Project> other = NewProject();
  // A first save elsewhere makes this a project of its own, with a folder to fall back to when the
  // next save is refused.
  other->SetProjectDir(folder_ / "elsewhere");
  other->SetName(L"site");
  ASSERT_TRUE(other->Save().Succeeded());
  other->SetProjectDir(folder_.Path());
  EXPECT_EQ(other->Save().code, 4) << "the document of its name is another project's";
  EXPECT_EQ(other->GetProjectDir(), folder_ / "elsewhere");
  EXPECT_EQ(readBytes(file_), before);

  // The added dot spells the same folder differently; the project must still recognise the lock as
  // its own.
  project_->SetProjectDir(folder_ / ".");
  EXPECT_TRUE(project_->Save().Succeeded()) << "it holds this lock itself";
  project_->SetName(L"../escaped");
  EXPECT_EQ(project_->Save().code, 4);
  const std::string saved = readBytes(file_);
  // Saving under the new name gives up the lock of site.prj but leaves that file in place.
  project_->SetName(L"renamed");
  EXPECT_TRUE(project_->Save().Succeeded());
  // Free now, the file lies beside the document of another project, whose data would be replaced.
  other->SetProjectDir(folder_.Path());
  EXPECT_EQ(other->Save().code, 4);
  EXPECT_TRUE(readBytes(file_) == saved);
}

TEST_F(ProjectTest, AProjectOfTheSameNameNeverReplacesAnother) {
  const Path first = folder_ / "first";
  project_->SetProjectDir(first);
  Block().SetTracks({{trackIn({0, 1})}});
  ASSERT_TRUE(project_->Save().Succeeded());
  // The second save is there to create backups, which the comparison of the folder then covers as
  // well.
  project_->SetDescription(L"second save, for backups");
  ASSERT_TRUE(project_->Save().Succeeded());
  // With no project open there, no lock is held: the refusals below come from what already lies in
  // the folder.
  project_.reset();
  const auto before = contentsUnder(first);

  const RefPtr<Project> moved = NewProject();
  moved->SetName(L"site");
  moved->SetProjectDir(folder_ / "second");
  ASSERT_NE(moved->CreateAT(L"A"), nullptr);
  ASSERT_TRUE(moved->Save().Succeeded());
  const RefPtr<Project> fresh = NewProject();
  fresh->SetName(L"site");
  // One project was saved in another folder, the other never; both must be refused, and change no
  // file.
  for (Project* project : {moved.get(), fresh.get()}) {
    project->SetProjectDir(first);
    log_.Take();
    EXPECT_EQ(project->Save().code, 4);
    EXPECT_THAT(log_.Text(), HasSubstr("[ERROR]"));
    EXPECT_THAT(log_.Text(), HasSubstr(first.string()));
    EXPECT_EQ(contentsUnder(first), before);
  }
  EXPECT_EQ(moved->GetProjectDir(), folder_ / "second");
}

TEST_F(ProjectTest, ARenamedProjectHasOneWriterWhicheverDocumentIsOpened) {
  ASSERT_TRUE(project_->Save().Succeeded());
  project_->SetName(L"renamed");
  ASSERT_TRUE(project_->Save().Succeeded());
  ASSERT_TRUE(pathExists(file_));
  const Path renamed = folder_ / "renamed.prj";
  // Both documents lead to the same data, so holding either one must refuse the other.
  const struct { Path held, opened; } cases[] = {{renamed, file_}, {file_, renamed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held.string());
    project_ = NewProject();
    std::wstring message;
    ASSERT_TRUE(project_->Load(c.held, message).Succeeded());
    test::ChildProcess second([&] {
      std::wstring refusal;
      return NewProject()->Load(c.opened, refusal).code == 5 &&
             refusal.find(translate(L"工程已经被打开")) == 0;
    });
    EXPECT_TRUE(second.Succeeded());
  }
  project_.reset();
  test::ChildProcess free([&] {
    std::wstring message;
    return NewProject()->Load(renamed, message).Succeeded();
  });
  EXPECT_TRUE(free.Succeeded());
}

// The list of a cut save lies in the project's folder, where others may write: it completes no
// rename outside the project, nor through a link.
TEST_F(ProjectTest, TheListOfACutSaveReachesNoFileOutsideTheProject) {
  ASSERT_TRUE(project_->Save().Succeeded());
  project_.reset();
  const Path outside = folder_.Path().parent_path() / "outside";
  writeBytes(outside / "survey.txt", "someone else's work");
  // A completed rename would move this file over survey.txt, so both contents must stay as they
  // are.
  writeBytes(outside / "survey.txt.tmp", "planted");
  boost::filesystem::create_directory_symlink(outside, folder_ / "a link");
  // The first entry climbs out with "..", the second goes through the link inside the project;
  // both reach the same survey.txt, and each must be logged.
  const std::string escapes =
      concat("../", outside.filename().string(), "/survey.txt\n", "a link/survey.txt\n");
  writeBytes(withSuffix(file_, ".commit"), escapes);

  log_.Take();
  project_ = NewProject();
  std::wstring message;
  ASSERT_TRUE(project_->Load(file_, message).Succeeded());
  EXPECT_EQ(readBytes(outside / "survey.txt"), "someone else's work");
  EXPECT_EQ(readBytes(outside / "survey.txt.tmp"), "planted");
  EXPECT_EQ(test::occurrences(log_.Text(), "names a file outside the project"), 2U) << log_.Text();
}

TEST_F(ProjectTest, OnlyTheFirstSaveMakesTheBackupAndAFailedOneKeepsTheDocument) {
  SaveAndReopen();
  const std::string loaded = readBytes(file_);
  {
    // A limit of 100 bytes makes the write fail. It ends with this scope, so that the later saves
    // succeed.
    const test::FileSizeLimit fullDisk(100);
    EXPECT_EQ(project_->Save().code, 4);
  }
  EXPECT_EQ(readBytes(file_), loaded);
  for (const wchar_t* description : {L"first", L"second"}) {
    project_->SetDescription(description);
    ASSERT_TRUE(project_->Save().Succeeded());
    // After the second save the backup still holds the document as loaded, not the one described
    // as "first".
    EXPECT_EQ(readBytes(folder_ / "site.prj.bak"), loaded);
  }
  EXPECT_FALSE(Block().IsLoaded());
}

TEST_F(ProjectTest, LoadingACopyStartsAfreshUnderTheNameOfTheCopy) {
  addCloud(*project_->GetPointClouds(), "");
  ASSERT_TRUE(project_->Save().Succeeded());
  const std::string original = readBytes(file_);
  writeBytes(folder_ / "copy.prj", original);
  // The stored counter is set to 1 although photos 0 to 3 exist; NewUniquePhotoId must then give
  // 4, neither 1 nor a number carried on from the nine drawn below.
  EditDocument(folder_ / "copy.prj",
               [](Tree& document) { document.put("Project.UniquePhotoId", 1); });
  // Belongs to the state before the load: it must lose its project, and block B must get ID 2 as
  // though this one had never been made.
  const RefPtr<AeroTriangulation> earlier = project_->CreateAT(L"unsaved");
  for (int i = 0; i < 9; ++i) project_->NewUniquePhotoId();

  std::wstring message = L"stale";
  ASSERT_TRUE(project_->Load(folder_ / "copy.prj", message).Succeeded());
  EXPECT_EQ(message, L"");
  EXPECT_EQ(project_->GetName(), L"copy");
  EXPECT_EQ(project_->GetPointClouds()->GetSize(), 1u);
  EXPECT_EQ(project_->NewUniquePhotoId(), 4);
  EXPECT_EQ(project_->CreateAT(L"B")->GetID(), 2);
  EXPECT_EQ(earlier->GetProject(), nullptr);
  ASSERT_TRUE(project_->Save().Succeeded());
  EXPECT_EQ(readBytes(file_), original);
}

TEST_F(ProjectTest, ANewFolderReceivesEveryBlockWithItsResult) {
  Block().SetTracks({{trackIn({0, 1})}});
  // Reopening leaves the block unread, so the save into a new folder has to fetch its content from
  // the old one.
  SaveAndReopen();
  const std::string before = readBytes(blockFile_);
  project_->SetProjectDir(folder_ / "moved");
  ASSERT_TRUE(project_->Save().Succeeded());
  EXPECT_EQ(readBytes(blockFile_), before);

  std::wstring message;
  ASSERT_TRUE(project_->Load(folder_ / "moved/site.prj", message).Succeeded());
  EXPECT_EQ(project_->GetPhotoGroups()->GetNumPhotos(), 4);
  EXPECT_EQ(Block().GetPhotoGroups()->GetNumPhotos(), 4);
  EXPECT_EQ(Block().GetTracks()->size(), 1u);
}

TEST_F(ProjectTest, ABlockThatIsNeverReadMovesWholeWithoutAWord) {
  ASSERT_TRUE(project_->Save().Succeeded());
  project_.reset();
  // NeedLoad false keeps the block's content from being read, so the move has to carry the file
  // over byte for byte.
  EditDocument(file_, [](Tree& document) { entryOfA(document).put("NeedLoad", false); });
  const std::string before = readBytes(blockFile_);
  Reopen();
  log_.Take();
  project_->SetProjectDir(folder_ / "moved");
  ASSERT_TRUE(project_->Save().Succeeded());
  EXPECT_THAT(log_.Text(), Not(HasSubstr("cannot be read")));
  EXPECT_THAT(log_.Text(), Not(HasSubstr("[ERROR]")));
  EXPECT_EQ(readBytes(folder_ / "moved/Project/Intermediate/AeroTriangulation/A/A.bin"), before);
}

TEST_F(ProjectTest, AProductionOutsideTheDataMovesWithTheProject) {
  Reconstruction* reconstruction = Reconstruction::Create(L"R", &Block());
  ASSERT_NE(reconstruction, nullptr);
  Block().AddReconstruction(reconstruction);
  const RefPtr<Production> production =
      reconstruction->CreateProduction(L"P", ProductionRegion::Empty);
  production->isDefaultProduction = true;
  // A path relative to the project's folder, but outside "Project", where the blocks lie.
  production->SetProductionPath(L"Outputs/P");
  ASSERT_TRUE(reconstruction->AddProduction(production.get()));
  SaveAndReopen();
  writeBytes(folder_ / "Outputs/P/metadata.xml", "the production's");
  writeBytes(folder_ / "Outputs/other.txt", "not the project's");

  // Also from a block that the project never reads.
  EditDocument(file_, [](Tree& document) { entryOfA(document).put("NeedLoad", false); });
  Reopen();

  project_->SetProjectDir(folder_ / "moved");
  ASSERT_TRUE(project_->Save().Succeeded());
  EXPECT_EQ(readBytes(folder_ / "moved/Outputs/P/metadata.xml"), "the production's");
  EXPECT_FALSE(pathExists(folder_ / "moved/Outputs/other.txt"));
}

TEST_F(ProjectTest, AMoveFailsWhenABlockCannotBeRead) {
  SaveAndReopen();
  const std::string good = readBytes(blockFile_);
  for (const bool needLoad : {true, false}) {
    SCOPED_TRACE(needLoad ? "read on first use" : "never read");
    EditDocument(file_, [&](Tree& document) { entryOfA(document).put("NeedLoad", needLoad); });
    Reopen();
    // The backup is damaged too, so that neither copy can supply the block.
    for (const Path& file : {blockFile_, blockBackup_}) writeBytes(file, "damaged");
    const Path moved = folder_ / (needLoad ? "first" : "second");
    project_->SetProjectDir(moved);
    EXPECT_FALSE(project_->Save().Succeeded());
    EXPECT_THAT(log_.Take(), HasSubstr("[ERROR]"));
    EXPECT_FALSE(pathExists(moved / "site.prj"));
    // Both files are restored for the next round, which also moves to a different folder.
    for (const Path& file : {blockFile_, blockBackup_}) writeBytes(file, good);
  }
}

TEST_F(ProjectTest, ABlockNameIsOneFreePathComponent) {
  // Refused are empty and dot names, separators, outer spaces, 250 characters, names already taken
  // even in another case (B is made below), and a reserved name.
  const std::wstring names[] = {L"",
                                L".",
                                L"..",
                                L"a/b",
                                L"a\\b",
                                L" a",
                                L"a ",
                                std::wstring(250, L'x'),
                                L"B",
                                L"b",
                                L"_Quiltmere_PhotoGroups_"};
  project_->CreateAT(L"B");
  for (const std::wstring& name : names) {
    SCOPED_TRACE(toUTF8(name));
    EXPECT_EQ(project_->CreateAT(name), nullptr);
    EXPECT_THAT(log_.Take(), HasSubstr("[ERROR]"));
    Block().SetName(name);
    EXPECT_THAT(log_.Take(), HasSubstr("[ERROR]"));
    ASSERT_NE(project_->GetAT(L"A"), nullptr);
  }
  EXPECT_EQ(project_->GetAT(L"_Quiltmere_PhotoGroups_"), nullptr);
  EXPECT_FALSE(project_->RemoveAT(L"_Quiltmere_PhotoGroups_"));
}

TEST_F(ProjectTest, AStoredEntryWithAnUnsafeNameStaysListedButTouchesNoFile) {
  ASSERT_TRUE(project_->Save().Succeeded());
  for (const char* name : {"", "..", " A", "../AeroTriangulation/A"}) {
    SCOPED_TRACE(name);
    EditDocument(file_, [&](Tree& document) {
      // A copy of A's entry is appended and only the copy is renamed, so A stays in the list.
      document.add_child("Project.AeroTriangulation", entryOfA(document)).put("Name", name);
    });
    Reopen();
    SaveAndReopen();
    EXPECT_FALSE(Block(utf8ToWide(name)).Load().Succeeded());
    // The failed save names the block that it could not read.
    Block(utf8ToWide(name)).MarkModified();
    EXPECT_EQ(project_->Save().code, ResultInfo::kLoadFailed);
    // The line break pins the end of the name, which matters for the empty one.
    EXPECT_THAT(log_.Take(), HasSubstr(std::string("AT content cannot be read:") + name + "\n"));
    // One of the names leads back to A's own folder; removing the entry must leave A's photos
    // readable.
    EXPECT_TRUE(project_->RemoveAT(utf8ToWide(name)));
    SaveAndReopen();
    EXPECT_EQ(Block().GetPhotoGroups()->GetNumPhotos(), 4);
  }
}

// Anyone who can write to the project's folder can add an entry that leads to another block's
// files; removing it must not take them.
TEST_F(ProjectTest, AStoredEntryThatRepeatsANameOrAFolderIsLeftOut) {
  ASSERT_TRUE(project_->Save().Succeeded());
  const std::size_t blocks = project_->GetATs().size();
  // In turn: A's folder under another name, the same folder in another case, A's name again, and
  // A's name in another case with a folder of its own.
  const struct {
    const char* name;
    const char* folder;
  } cases[] = {{"B", "A"}, {"B", "a"}, {"A", nullptr}, {"a", "C"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditDocument(file_, [&](Tree& document) {
      Tree& entry = document.add_child("Project.AeroTriangulation", entryOfA(document));
      entry.put("Name", c.name);
      if (c.folder) entry.put("Folder", c.folder);
    });
    Reopen();
    EXPECT_THAT(log_.Take(), testing::AllOf(HasSubstr("[ERROR]"), HasSubstr("is left out")));
    EXPECT_EQ(project_->GetATs().size(), blocks);
    // False, because B was never taken into the list; removing it could otherwise have deleted A's
    // folder.
    EXPECT_FALSE(project_->RemoveAT(L"B"));
    SaveAndReopen();
    EXPECT_EQ(Block().GetPhotoGroups()->GetNumPhotos(), 4);
    EXPECT_TRUE(pathExists(blockFile_));
  }
}

TEST_F(ProjectTest, RemovingABlockRemovesItsFoldersForGood) {
  project_->CreateAT(L"B");
  ASSERT_TRUE(project_->Save().Succeeded());
  const Path parents[] = {"Intermediate/AeroTriangulation", "Intermediate/Job",
                          "Intermediate/Matches", "Result/AeroTriangulation"};
  for (const Path& parent : parents) {
    for (const char* block : {"A", "B"}) writeBytes(folder_ / "Project" / parent / block / "x", "");
  }
  // Keeps the object alive after its removal, to show that a later save ends with code 3 and
  // brings no folder back.
  const RefPtr<AeroTriangulation> removed = &Block();
  EXPECT_TRUE(project_->RemoveAT(L"A"));
  removed->MarkModified();
  EXPECT_EQ(removed->Save().code, 3);
  for (const Path& parent : parents) {
    EXPECT_FALSE(pathExists(folder_ / "Project" / parent / "A")) << parent;
    EXPECT_TRUE(pathExists(folder_ / "Project" / parent / "B/x")) << parent;
  }
}

TEST_F(ProjectTest, ANewBlockCopiesThePhotosAndIsGeographicWhenOneOfThemIs) {
  PoseMetaData position;
  position.srsId = core::SpatialReferenceManager::Instance()->GetWGS84()->GetKey();
  // Set on the project's photo after A was made: B, made later, copies it and becomes geographic,
  // while A's own photo stays without it.
  project_->GetPhotoGroups()->GetPhoto(3)->SetPoseMeta(position);
  EXPECT_TRUE(project_->CreateAT(L"B")->IsGeographic());
  EXPECT_FALSE(Block().IsGeographic());
  EXPECT_FALSE(PhotoOfA(3).GetPoseMeta());
  EXPECT_EQ(project_->CreateAT(L"C", L"no such photo block"), nullptr);
  EXPECT_EQ(project_->GetATs().size(), 3u);
}

TEST_F(ProjectTest, ABlockThatIsNeverReadIsNeverOverwritten) {
  ASSERT_TRUE(project_->Save().Succeeded());
  EditDocument(file_, [](Tree& document) { entryOfA(document).put("NeedLoad", false); });
  const std::string before = readBytes(blockFile_);
  Reopen();
  SaveAndReopen();
  // Load succeeds without taking in the file's content, so the block shows 0 photos instead of 4.
  EXPECT_TRUE(Block().Load().Succeeded());
  EXPECT_EQ(Block().GetPhotoGroups()->GetNumPhotos(), 0);
  // The change makes the block due for saving; writing its empty content would destroy the file,
  // so the save must fail.
  Block().SetDescription(L"changed");
  EXPECT_FALSE(project_->Save().Succeeded());
  EXPECT_EQ(readBytes(blockFile_), before);
}

TEST_F(ProjectTest, AProjectWithoutAFolderIgnoresTheWorkingFolder) {
  ASSERT_TRUE(project_->Save().Succeeded());
  test::ChildProcess inside([&] {
    // Changed in a child process, so the tests that follow keep their working folder. A relative
    // path would find the saved project's photos here.
    boost::filesystem::current_path(folder_.Path());
    return NewProject()->GetPhotoGroups()->GetNumPhotos() == 0;
  });
  EXPECT_TRUE(inside.Succeeded());
}

TEST_F(ProjectTest, ABlockOutlivesItsProject) {
  // The test's own reference keeps the block alive. Its photos stay available, but Save and Clone
  // need a project and fail with code 3 and null.
  const RefPtr<AeroTriangulation> block = &Block();
  project_.reset();
  EXPECT_EQ(block->GetProject(), nullptr);
  EXPECT_EQ(block->GetPhotoGroups()->GetNumPhotos(), 4);
  EXPECT_EQ(block->Save().code, 3);
  EXPECT_EQ(block->Clone(), nullptr);
}

}  // namespace
}  // namespace quiltmere::master
