/*
 * Checks what opening a queue makes on disk and reads back from it: the status folders, the lock
 * type kept in `configure`, and the default root kept in the user's application folder. The
 * fixture's queue_ is already open when a case begins. Open() connects to the same root once more,
 * so what one connection writes shows in the next.
 */
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "job/QueueSettings.h"
#include "tests/job/QueueFixture.h"
#include "tests/support/PeakMemory.h"

namespace quiltmere::job {
namespace {

using ConnectionTest = QueueTest;
using testing::ElementsAre;
using testing::Pair;

TEST_F(ConnectionTest, MakesTheFoldersAndListsTheirJobs) {
  EXPECT_TRUE(isFolder(Root() / "节点机" / "CPUMask"));
  EXPECT_TRUE(isFolder(Root() / "节点机" / "GPUMask"));
  EXPECT_TRUE(queue_->CheckQueue());
  EXPECT_EQ(queue_->GetLayout().StatusFolderPath(kMarker), Root() / "完成");

  Submit(L"a.1", nullptr, JobPriority::High);
  Submit(L"b", nullptr, JobPriority::Low);
  Pop();
  // Neither entry is a job: the first does not end in .work and the second is a folder. The ID a.1
  // shows that its own dot survives when the extension is cut off.
  test::writeBytes(Root() / "运行" / "c.work.tmp", "");
  makeFolder(Root() / "运行" / "d.work");
  std::map<std::wstring, Status> ids;
  ASSERT_TRUE(queue_->GetJobIds(ids, kAnyStatus));
  EXPECT_THAT(ids, ElementsAre(Pair(L"a.1", kRunning), Pair(L"b", kPlanned)));
  // The map still holds both jobs here, so the call has to empty it first or a.1 would stay
  // listed.
  ASSERT_TRUE(queue_->GetJobIds(ids, kPlanned));
  EXPECT_THAT(ids, ElementsAre(Pair(L"b", kPlanned)));

  // Job b lies in 低 and could still be found, but a missing folder fails the whole listing instead
  // of giving a partial one.
  removeAll(Root() / "计划" / "中");
  EXPECT_FALSE(queue_->GetJobIds(ids, kPlanned));
  EXPECT_FALSE(queue_->CheckQueue());
}

TEST_F(ConnectionTest, NamesFoldersByTheirTranslationsOrElseByTheirKeys) {
  // The answer ### stands for a key without translation, so 运行 becomes Running and the other
  // folders keep their keys.
  const QueueLayout layout(
      "q", [](const std::wstring& key) { return key == L"运行" ? L"Running" : L"###"; });
  std::vector<Path> folders;
  for (const JobFolder& folder : layout.GetJobFolders()) folders.push_back(folder.path);
  EXPECT_THAT(folders, ElementsAre("q/计划/低", "q/计划/中", "q/计划/高", "q/Running", "q/取消",
                                   "q/完成", "q/失败"));
  EXPECT_EQ(layout.MachineFilePath("id", "host", 7), "q/节点机/id-host_7.bin");
}

TEST_F(ConnectionTest, AgreesOnTheLockTypeThroughTheQueue) {
  const Path configure = Root() / "configure";
  EXPECT_EQ(queue_->GetLockType(), LockType::FileLock);
  EXPECT_FALSE(pathExists(configure));

  ASSERT_TRUE(Open({{L"LockType", L"FolderLock"}}));
  EXPECT_EQ(test::readBytes(configure), "FolderLock");
  EXPECT_EQ(Open()->GetLockType(), LockType::FolderLock);
  EXPECT_FALSE(Open({{L"LockType", L"DistributedLock"}}));
  EXPECT_EQ(Open()->GetLockType(), LockType::FolderLock);

  // With a folder in the file's place the type cannot be stored, and opening fails rather than use
  // a lock the other connections would not know of.
  removeFile(configure);
  makeFolder(configure);
  EXPECT_FALSE(Open({{L"LockType", L"FolderLock"}}));
}

// Anyone who may write the queue can hold the lock of its settings for ever: opening the queue then
// reads them without it, and a change of the lock type fails, each within its wait.
TEST_F(ConnectionTest, ASettingsLockHeldForEverCostsSecondsOnly) {
  constexpr double kMostSeconds = 3;
  timing_.settingsLockWait = std::chrono::seconds(1);
  test::writeBytes(Root() / "configure", "FileLock");
  // Both kinds are held, so the opening meets a held lock whichever kind guards the settings.
  SemaphoreFile fileLock(Root() / "configure", LockType::FileLock);
  SemaphoreFile folderLock(Root() / "configure", LockType::FolderLock);
  ASSERT_TRUE(fileLock.Lock(LockMode::Exclusive, {}));
  ASSERT_TRUE(folderLock.Lock(LockMode::Exclusive, {}));

  const struct {
    Connection::Properties settings;
    bool opens;
  } cases[] = {{{}, true}, {{{L"LockType", L"FolderLock"}}, false}};
  for (const auto& c : cases) {
    log_.Take();
    RefPtr<FileJobTaskManager> queue;
    const test::Cost cost = test::measure([&] { queue = Open(c.settings); });
    EXPECT_EQ(static_cast<bool>(queue), c.opens);
    if (queue) {
      EXPECT_EQ(queue->GetLockType(), LockType::FileLock);
    }
    EXPECT_THAT(log_.Text(), testing::HasSubstr("[ERROR]"));
    EXPECT_THAT(log_.Text(), testing::HasSubstr("lock file failed:"));
    EXPECT_LT(cost.seconds, kMostSeconds);
  }
}

// A root that is no folder (any more) holds no settings to read and none to lock.
TEST_F(ConnectionTest, ARootThatIsNoFolderHasTheDefaultLockType) {
  const Path notAFolder = Root() / "a file";
  test::writeBytes(notAFolder, "FolderLock");
  log_.Take();
  EXPECT_EQ(ReadQueueLockType(notAFolder, timing_.settingsLockWait), LockType::FileLock);
  const std::string lines = log_.Take();
  EXPECT_EQ(test::occurrences(lines, "[ERROR]"), 1U) << lines;
  EXPECT_THAT(lines, testing::HasSubstr(concat("File Not Exist:", notAFolder)));
  EXPECT_EQ(test::readBytes(notAFolder), "FolderLock");
}

TEST_F(ConnectionTest, FallsBackOnTheUsersDefaultRoot) {
  const Path settings = getUserAppFolder() / "job-config.ini";
  const RefPtr<FileJobTaskManager> queue = FileJobTaskManager::Create(nullptr);
  EXPECT_TRUE(isFolder(getUserAppFolder() / "job" / "运行"));
  EXPECT_EQ(test::readBytes(settings), concat(getUserAppFolder(), "/job\n"));

  // Only the first line counts; its carriage return and last backslash go, and the other
  // backslashes become slashes.
  test::writeBytes(settings, "\\\\server\\jobs\\\r\nignored\r\n");
  EXPECT_EQ(DefaultQueueRoot().string(), "//server/jobs");
  // An empty first line names no root, and creation fails rather than fall back on the job folder.
  test::writeBytes(settings, "\n");
  EXPECT_EQ(FileJobTaskManager::Create(nullptr), nullptr);
}

}  // namespace
}  // namespace quiltmere::job
