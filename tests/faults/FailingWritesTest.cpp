/*
 * Drives calls that change files through one failure after another: in round n the nth write
 * fails, and the rounds end with the first that meets no fault. Each table entry supplies how to
 * build the old folder, how to get a call ready on it, and how to sum up the folder as a string.
 * An undisturbed call first yields the old and new strings, against which the folder is judged
 * after each round.
 */
#include <functional>
#include <set>

#include <gmock/gmock.h>

#include "foundation/platform/WriteFaults.h"
#include "foundation/text/Log.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "mvs/lodmesh/JsonSceneIndex.h"
#include "tests/faults/FaultSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::test {
namespace {

using master::Project;

/// Enough for any of these calls: the loop ends when a call gets through untouched.
constexpr std::uint64_t kMostChanges = 400;

/// One call that changes files, and what can be seen of its outcome.
struct FailingWrite {
  std::string name;
  /// Leaves the old state in the folder.
  std::function<void(const Path& folder)> setUp;
  /// Gets ready on the old state and gives the call, which tells whether it succeeded.
  std::function<std::function<bool()>(const Path& folder)> prepare;
  /// What the folder holds when it is opened again; empty when it cannot be opened.
  std::function<std::string(const Path& folder)> reopen;
};

/// For test names.
void PrintTo(const FailingWrite& write, std::ostream* out) { *out << write.name; }

// Null when the load fails; the message is dropped, so callers must test the pointer.
RefPtr<Project> openProject(const Path& folder) {
  RefPtr<Project> project = Project::Create();
  project->SetLockTimeout(Timeout::zero());
  std::wstring message;
  return project->Load(folder / "site.prj", message).Succeeded() ? project : nullptr;
}

// Gives the description and then each block with its number of photos, such as "old A:0" when the
// only block A has none. A single block that does not load empties the whole text, so a
// half-readable project cannot pass for the old state, which the test requires to be non-empty.
std::string projectState(const Path& folder) {
  const RefPtr<Project> project = openProject(folder);
  if (!project) return "";
  std::string state = concat(project->GetDescription());
  for (const auto& block : project->GetATs()) {
    if (!block->Load().Succeeded()) return "";
    state += concat(" ", block->GetName(), ":", block->GetPhotoGroups()->GetNumPhotos());
  }
  return state;
}

Tree tileEntry(const std::string& tile) {
  Tree entry;
  Tree child;
  child.put("content.url", "Data/" + tile + "/" + tile + ".json");
  addTreeValue(addChild(entry, "children"), "", child);
  return entry;
}

// Parses the index and formats it again instead of comparing raw bytes, so a file cut short that
// no longer parses gives the empty text.
std::string indexState(const Path& folder) {
  const auto index = mvs::JsonSceneIndex::Parse(mvs::JsonSceneIndex::Kind::Tileset,
                                                readBytes(folder / "3dtiles.json"));
  if (!index) return "";
  return index->Format().value_or("");
}

const FailingWrite kWrites[] = {
    {"saving a project",
     [](const Path& folder) {
       const RefPtr<Project> project = newProject(folder);
       project->SetDescription(L"old");
       project->CreateAT(L"A");
       if (!project->Save().Succeeded()) throw std::runtime_error("no project");
     },
     [](const Path& folder) -> std::function<bool()> {
       const RefPtr<Project> project = openProject(folder);
       if (!project) throw std::runtime_error("the old project does not open");
       project->SetDescription(L"new");
       project->GetAT(L"A")->SetDescription(L"changed");
       project->CreateAT(L"B");
       // Loading and editing are done by now, so only the save meets the fault. The closure keeps
       // the project alive until the test drops it.
       return [project] { return project->Save().Succeeded(); };
     },
     projectState},
    {"entering a tile in a root index",
     [](const Path& folder) {
       mvs::JsonSceneIndex index(mvs::JsonSceneIndex::Kind::Tileset, Tree());
       index.Enter(L"Tile_0", tileEntry("Tile_0"));
       index.Enter(L"Tile_1", tileEntry("Tile_1"));
       writeBytes(folder / "3dtiles.json", index.Format().value());
     },
     [](const Path& folder) -> std::function<bool()> {
       // The closure runs after this function has returned, so it owns its copy of the path.
       return [file = folder / "3dtiles.json"] {
         return mvs::enterTile(mvs::JsonSceneIndex::Kind::Tileset, file, LockType::FileLock,
                               L"Tile_2", tileEntry("Tile_2"));
       };
     },
     indexState},
};

class FailingWrites : public testing::TestWithParam<FailingWrite> {};

TEST_P(FailingWrites, LeaveTheOldStateOrTheNew) {
  const FailingWrite& write = GetParam();
  const TempFolder folder;
  LogCapture log;
  write.setUp(folder.Path());
  // Must precede the undisturbed call below, which replaces the old state in the folder.
  const FolderSnapshot old(folder.Path());
  const std::string oldState = write.reopen(folder.Path());
  ASSERT_NE(oldState, "");
  ASSERT_TRUE(write.prepare(folder.Path())()) << log.Take();
  const std::string newState = write.reopen(folder.Path());
  ASSERT_NE(newState, oldState);

  std::uint64_t n = 1;
  std::uint64_t reportedFailures = 0;
  for (; n <= kMostChanges; ++n) {
    old.Restore();
    // Prepared before the fault is armed, so that writes made while getting ready are not counted.
    std::function<bool()> call = write.prepare(folder.Path());
    failNthWrite(n);
    const bool succeeded = call();
    const bool failed = writeFaultHappened();
    // Disarmed before the folder is reopened, so that reopening cannot meet the fault.
    failNthWrite(0);
    // Lets go of what the call holds, such as the open project. Reopening does not wait for locks,
    // so one still held would look like a damaged folder.
    call = nullptr;
    const std::string state = write.reopen(folder.Path());
    SCOPED_TRACE(concat("change ", n, " failed: ", log.Take()));
    reportedFailures += succeeded ? 0 : 1;
    if (succeeded) {
      EXPECT_EQ(state, newState);
    } else {
      // A call may fail after its new content is already in place, so a reported failure allows
      // either state, but nothing between them.
      EXPECT_THAT(state, testing::AnyOf(oldState, newState));
    }
    if (!failed) break;
  }
  EXPECT_LT(n, kMostChanges) << "the call never got through";
  // A seam that no change of the call passes through would make this test pass on nothing.
  EXPECT_GT(reportedFailures, 0u);
  // The last round met no fault and is not counted: a call with five writes stops at n = 6 and
  // records 5.
  RecordProperty("changes", static_cast<int>(n - 1));
  RecordProperty("reportedFailures", static_cast<int>(reportedFailures));
}

// Test names may not hold spaces, so "saving a project" becomes "saving_a_project".
INSTANTIATE_TEST_SUITE_P(EveryCall, FailingWrites, testing::ValuesIn(kWrites),
                         [](const auto& info) { return testNameOf(info.param.name); });

}  // namespace
}  // namespace quiltmere::test
