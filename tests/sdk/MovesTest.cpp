// A project moved, renamed and held open, each step in a process of its own as a user's would be.

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/sdk/ClientFixture.h"

namespace quiltmere::test {
namespace {

using testing::IsSupersetOf;

/// The files below a folder, relative to it.
std::set<std::string> filesUnder(const fs::path& folder) {
  std::set<std::string> files;
  for (fs::recursive_directory_iterator entry(folder), end; entry != end; ++entry) {
    // Folders are not listed, so comparing two of these sets does not notice an empty folder that
    // was added or removed.
    if (fs::is_regular_file(entry->path())) {
      files.insert(entry->path().lexically_relative(folder).string());
    }
  }
  return files;
}

/// The content of each file below a folder, by its path relative to the folder.
std::map<std::string, std::string> contentsUnder(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  // Comparing two such maps finds changed bytes as well as added, missing or renamed files.
  for (const std::string& file : filesUnder(folder)) contents[file] = readBytes(folder / file);
  return contents;
}

/// What a client prints of the project, without the lines of the log, which tell the time.
std::string withoutLog(const std::string& output) {
  std::istringstream lines(output);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    // Searching backwards from position 0 can only match at the start of the line, which makes it
    // a test for a prefix. The line of the clouds begins with a number, so it is known by a phrase
    // within it.
    const bool told = line.rfind("block ", 0) == 0 || line.rfind("reconstruction ", 0) == 0 ||
                      line.find(" clouds, ") != std::string::npos;
    if (told) kept += line + '\n';
  }
  return kept;
}

/// Whether the command fails, and prints that.
testing::AssertionResult failsSaying(const std::function<std::string()>& command,
                                     const std::string& text) {
  try {
    // Reached in full only if the command returns; what it printed then explains the failure of
    // the test.
    return testing::AssertionFailure() << "it succeeded: " << command();
  } catch (const std::runtime_error& failure) {
    // The wrong message is a failure too, so a command that breaks for an unrelated reason does
    // not pass for a refusal. Exceptions of other types are not caught here.
    if (std::string(failure.what()).find(text) != std::string::npos) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << failure.what();
  }
}

/// A survey's project, made as in the installed package's own test: a completed block with the
/// engine's result files, an imported block "North", three point clouds (one from a LAS file) and
/// a reconstruction of four tiles.
class Surveys : public ClientFixture {
 protected:
  Surveys() {
    // The fixture's own handle has to go first: a project has one writer, and the processes below
    // need to open it.
    project.reset();
    for (const char* made : {"photos", "block", "scans"}) Outsider(made, input);
    Client("begin-survey", folder.Path());
    Outsider("finish-job", queue);
    Client("finish-survey", folder.Path());
  }

  /// What clients in new processes find in the project.
  static std::string Shown(const fs::path& file) {
    // Two processes are needed, because the client's output does not list reconstructions.
    return withoutLog(Client("show", file) + Outsider("reconstructions", file));
  }

  // Nothing is created here, so a test may first put something in the way.
  const fs::path moved = folder / "moved";
  // Relative, so the same path works below the old folder and the new one.
  const fs::path colours = "Project/Result/AeroTriangulation/Block/Color.bin";
};

TEST_F(Surveys, AMovedProjectLosesNothingWhenTheOldFolderIsDeleted) {
  // The assertions that follow make sure this text has real content; otherwise two empty outputs
  // would compare as equal at the end.
  const std::string before = Shown(ProjectFile());
  ASSERT_THAT(before, HasSubstr("block North: 24 photos"));
  ASSERT_THAT(before, HasSubstr("3 clouds, 532 points"));
  ASSERT_THAT(before, HasSubstr("reconstruction Town of Block: 4 tiles"));
  const std::set<std::string> files = filesUnder(projectDir / "Project");
  // A block whose document is never read is carried all the same.
  Outsider("hide-north", ProjectFile());

  Client("move", folder.Path());
  // Any path that still led back to the old folder would now fail to open.
  fs::remove_all(projectDir);
  // Makes the block readable again in the moved project, so that the comparison with the earlier
  // output includes it.
  Outsider("unhide-north", moved / "Survey.prj");
  EXPECT_EQ(Shown(moved / "Survey.prj"), before);
  // A superset and not equality, because the moved project may hold files of its own besides the
  // old ones.
  EXPECT_THAT(filesUnder(moved / "Project"), IsSupersetOf(files));
  EXPECT_EQ(readBytes(moved / colours), "colours of the tie points");
}

TEST_F(Surveys, AMoveThatCannotCopyFailsAndLeavesTheOldFolderWhole) {
  const std::string before = Shown(ProjectFile());
  const std::set<std::string> files = filesUnder(projectDir / "Project");
  fs::create_directories(moved);
  // A plain file with the name of the data folder, so the folder cannot be created and the copy
  // has to fail.
  writeBytes(moved / "Project", "a file in the folder's place");

  EXPECT_TRUE(failsSaying([&] { return Client("move", folder.Path()); }, "cannot be copied"));
  EXPECT_EQ(filesUnder(projectDir / "Project"), files);
  EXPECT_EQ(Shown(ProjectFile()), before);
  // The document must not appear without its data, or the new folder would look like a project
  // that can be opened.
  EXPECT_FALSE(fs::exists(moved / "Survey.prj"));
}

using Renames = ClientFixture;

TEST_F(Renames, ARenamedBlockKeepsItsFilesAndANamesakeTakesNone) {
  const auto block = MakeBlock();
  ASSERT_TRUE(project->Save());
  // A change between two saves, so that the second leaves the first document as "Block.bin.bak".
  // The test needs both files.
  block->SetDescription(L"second");
  ASSERT_TRUE(project->Save());
  const fs::path folders[] = {projectDir / "Project/Intermediate/AeroTriangulation/Block",
                              projectDir / "Project/Result/AeroTriangulation/Block"};
  writeBytes(folders[1] / "Color.bin", "colours of the tie points");
  // Lets the other process open the project to rename the block.
  project.reset();

  Client("rename", ProjectFile());
  // The renamed block keeps the folders of its old name, so the new block "Block" meets a folder
  // that already belongs to another.
  const std::set<std::string> renamed = filesUnder(folders[0]);
  EXPECT_THAT(renamed, IsSupersetOf({"Block.bin", "Block.bin.bak"}));
  const std::string document = readBytes(folders[0] / "Block.bin");
  Reopen();
  ASSERT_TRUE(hold(project->CreateAT(L"Block")));
  // Where a shared folder ignores case, this one would meet the renamed block's folders.
  EXPECT_FALSE(hold(project->CreateAT(L"block")));
  ASSERT_TRUE(project->Save());
  // The namesake has been saved by now. Unchanged bytes and an unchanged list show that it went to
  // a folder of its own.
  EXPECT_EQ(readBytes(folders[0] / "Block.bin"), document);
  EXPECT_EQ(filesUnder(folders[0]), renamed);
  // Removing the namesake must delete its own files only, and not the folder that merely bears its
  // name.
  EXPECT_TRUE(project->RemoveAT(L"Block"));
  ASSERT_TRUE(project->Save());
  EXPECT_EQ(readBytes(folders[1] / "Color.bin"), "colours of the tie points");

  const std::string shown = ShowInNewProcess();
  EXPECT_THAT(shown, HasSubstr("block Renamed: 24 photos"));
  EXPECT_THAT(shown, testing::Not(HasSubstr("block Block:")));
  EXPECT_EQ(readBytes(folders[0] / "Block.bin"), document);
}

TEST_F(Renames, ANamesakeMadeBeforeTheSaveTakesNoFileOfTheRenamedBlock) {
  const auto block = MakeBlock();
  ASSERT_TRUE(project->Save());
  block->SetDescription(L"second");
  ASSERT_TRUE(project->Save());
  // Unlike the test above, the rename is not yet saved when the namesake appears, so the document
  // on disk still says "Block". The folder must be kept for the renamed block even so, and the new
  // one gets "Block_2".
  block->SetName(L"Renamed");
  ASSERT_TRUE(hold(project->CreateAT(L"Block")));
  ASSERT_TRUE(project->Save());
  const fs::path blocks = projectDir / "Project/Intermediate/AeroTriangulation";
  EXPECT_THAT(filesUnder(blocks),
              IsSupersetOf({"Block/Block.bin", "Block/Block.bin.bak", "Block_2/Block_2.bin"}));
  // A first save has nothing to back up. A backup here would mean that the namesake took over the
  // other block's document.
  EXPECT_FALSE(fs::exists(blocks / "Block_2/Block_2.bin.bak"));
  EXPECT_THAT(ShowInNewProcess(), HasSubstr("block Renamed: 24 photos"));
}

TEST_F(ClientFixture, ReconstructionNamesAreSafeFoldersOfTheirOwn) {
  const auto block = MakeBlock();
  ASSERT_TRUE(project->Save());
  // Names with a separator, names that mean a folder itself or its parent, an empty one and one
  // with a leading blank. "Cache" is also the name of a folder that lies beside the
  // reconstructions.
  const std::wstring refused[] = {L"a/b", L"..", L"../escape", L".", L"", L" R", L"Cache", L"ip"};
  for (const std::wstring& name : refused) {
    SCOPED_TRACE(convertUTF16toUTF8(name));
    EXPECT_EQ(Reconstruction::Create(name, block.get()), nullptr);
    EXPECT_THAT(log.Take(), HasSubstr("[ERROR]"));
  }
  const auto first = hold(Reconstruction::Create(L"R", block.get()));
  const auto other = hold(Reconstruction::Create(L"S", block.get()));
  ASSERT_TRUE(first && other);
  ASSERT_TRUE(block->AddReconstruction(first.get()));
  ASSERT_TRUE(block->AddReconstruction(other.get()));
  for (const std::wstring& name : refused) {
    SCOPED_TRACE(convertUTF16toUTF8(name));
    // The setter returns nothing, so a refusal shows in the unchanged name and in the log.
    first->SetName(name);
    EXPECT_EQ(first->GetName(), L"R");
    EXPECT_THAT(log.Take(), HasSubstr("[ERROR]"));
  }
  // Two of one name would share one folder.
  other->SetName(L"r");
  EXPECT_EQ(other->GetName(), L"S");
  for (const wchar_t* name : {L"R", L"r"}) {
    EXPECT_FALSE(block->AddReconstruction(hold(Reconstruction::Create(name, block.get())).get()));
  }
  EXPECT_THAT(log.Take(), HasSubstr("[ERROR]"));

  EXPECT_TRUE(block->Save());
  EXPECT_TRUE(project->Save());
  EXPECT_THAT(ShowInNewProcess(), HasSubstr("block Block: 24 photos"));
  EXPECT_THAT(filesUnder(folder.Path()), testing::Each(testing::Not(HasSubstr("escape"))));
  // Looks above the project as well: a name that climbed out of its folder would leave a fourth
  // entry here.
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    EXPECT_THAT(entry.path().filename().string(), testing::AnyOf("input", "project", "queue"));
  }
}

TEST_F(ClientFixture, RemovingAReconstructionKeepsTheEnginesCaches) {
  const auto block = MakeBlock();
  const auto reconstruction = hold(Reconstruction::Create(L"R", block.get()));
  ASSERT_TRUE(block->AddReconstruction(reconstruction.get()));
  ASSERT_TRUE(project->Save());
  // The cache lies next to the reconstruction's own folder, so a removal that went one level too
  // high would take it along.
  const fs::path cache = reconstruction->GetReconstructionPath().parent_path() / "Cache";
  writeBytes(cache / "engine.bin", "cached");
  EXPECT_TRUE(block->RemoveReconstruction(L"R"));
  EXPECT_EQ(readBytes(cache / "engine.bin"), "cached");
}

/// A client that holds a project open until this object goes.
class Holder {
 public:
  explicit Holder(const fs::path& file) : marker_(file.parent_path() / "held") {
    // A marker left by an earlier holder of the same project would make Holds() return true before
    // the new client has opened anything.
    fs::remove(marker_);
    // The quotes keep paths with blanks in one piece for the shell. Opening for writing ties the
    // client's input to this object.
    pipe_ =
        popen(("'" + programPath("sdk_client") + "' hold '" + file.string() + "'").c_str(), "w");
  }
  ~Holder() {
    // Closes the client's input and waits for the process to end, so the project is free once the
    // destructor returns. The pipe is null if the client could not be started.
    if (pipe_) pclose(pipe_);
  }
  // Two copies would close the same pipe twice.
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  /// Whether the client has the project open within a minute.
  bool Holds() const {
    // The steady clock is not affected by changes of the system time. A client that never gets as
    // far as the marker costs a minute and then gives false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(marker_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  fs::path marker_;
  FILE* pipe_ = nullptr;
};

TEST_F(ClientFixture, AProjectHasOneWriterWhateverLockItsDocumentAsksFor) {
  // Writes the document that the other processes open; the reset then gives up this process's own
  // hold on it.
  ASSERT_TRUE(project->Save());
  project.reset();
  for (const bool folderLocks : {false, true}) {
    SCOPED_TRACE(folderLocks ? "folder locks" : "file locks");
    // Edits the document while nobody has it open: the holder of the first round ends with that
    // round, and the next starts only after this.
    if (folderLocks) Outsider("folder-locks", ProjectFile());
    const Holder holder(ProjectFile());
    ASSERT_TRUE(holder.Holds());
    // One opens the project once, the other twice, so that it has read the lock type before.
    for (const char* command : {"show", "open-twice"}) {
      EXPECT_TRUE(failsSaying([&] { return Client(command, ProjectFile()); },
                              "cannot open: The project is already open"))
          << command;
    }
  }
}

TEST_F(Surveys, NoProjectIsSavedOrMovedIntoTheFolderOfAnother) {
  const std::string before = Shown(ProjectFile());
  const auto data = contentsUnder(projectDir / "Project");
  const std::string document = readBytes(ProjectFile());
  {
    // The scope ends the hold before Shown() opens the project again. Within it, the refusal must
    // name the foreign data, although the project is open as well.
    const Holder holder(ProjectFile());
    ASSERT_TRUE(holder.Holds());
    EXPECT_TRUE(failsSaying([&] { return Client("create", projectDir / "Other.prj"); },
                            "holds the data of another project"));
  }
  EXPECT_FALSE(fs::exists(projectDir / "Other.prj"));
  EXPECT_EQ(contentsUnder(projectDir / "Project"), data);
  EXPECT_EQ(readBytes(ProjectFile()), document);

  // The reverse case: the target folder already belongs to another project, and the move must
  // leave both as they were.
  Client("create", moved / "Other.prj");
  const auto other = contentsUnder(moved);
  EXPECT_TRUE(failsSaying([&] { return Client("move", folder.Path()); },
                          "holds the data of another project"));
  EXPECT_EQ(contentsUnder(moved), other);
  EXPECT_EQ(Shown(ProjectFile()), before);
}

}  // namespace
}  // namespace quiltmere::test
