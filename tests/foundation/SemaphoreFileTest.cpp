/*
 * Tests SemaphoreFile, which locks a path between threads and processes, either through a .lock
 * file or through a .flock folder beside it. Child processes hold locks or compete for them, and
 * the tests kill them or set the folder's time back to see when a lock lapses. The log tells why a
 * lock was refused, and the listings show whether lock files were cleaned up.
 */
#include <ctime>
#include <list>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <unistd.h>

#include "foundation/storage/SemaphoreFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

class Locks : public testing::Test {
 protected:
  // Tries once without waiting. The temporary lock ends with the statement, so a success leaves
  // the target unlocked again.
  bool canLock(LockType type, LockMode mode = LockMode::Exclusive) {
    return SemaphoreFile(target, type).Lock(mode, Timeout::zero());
  }

  /// Starts a process that takes the lock and keeps it.
  void startHolder(LockType type) {
    // The child writes the file held only after it has the lock, and the parent waits for that
    // file. When startHolder returns, the lock is therefore taken. pause then keeps the child
    // alive until a signal ends it.
    holder.emplace([&] {
      SemaphoreFile lock(target, type);
      lock.Lock(LockMode::Exclusive, kWaitForever);
      test::writeBytes(folder / "held", "");
      return pause() == 0;
    });
    while (!pathExists(folder / "held")) std::this_thread::yield();
  }

  // The age of a lock is read from the folder's modification time, so setting it back replaces
  // waiting. The lock folder must already exist.
  void ageLockFolder(std::time_t seconds) {
    boost::filesystem::last_write_time(withSuffix(target, ".flock"), std::time(nullptr) - seconds);
  }

  test::TempFolder folder;
  test::LogCapture log;
  const Path target = folder / "索引";
  // Declared last and so destroyed first, before the folder that the child works in.
  std::optional<test::ChildProcess> holder;
};

TEST_F(Locks, NoUpdateIsLostBetweenProcessesAndThreads) {
  constexpr int kRounds = 50;
  for (const LockType type : {LockType::FileLock, LockType::FolderLock}) {
    test::writeBytes(target, "");
    // Reading the file and writing it back with one x more is an update that gets lost if two
    // holders overlap. The exclusive lock is released when lock leaves its scope at the end of a
    // round.
    const auto work = [&] {
      for (int round = 0; round < kRounds; ++round) {
        SemaphoreFile lock(target, type);
        // Readers come and go too: their leaving must not unlock anybody else.
        lock.Lock(LockMode::Shared, kWaitForever);
        lock.Unlock();
        lock.Lock(LockMode::Exclusive, kWaitForever);
        test::writeBytes(target, test::readBytes(target) + "x");
      }
    };
    std::list<test::ChildProcess> processes;
    for (int i = 0; i < 3; ++i) {
      processes.emplace_back([&] {
        // Two threads per process check that the lock also separates threads of the same process.
        std::thread other(work);
        work();
        other.join();
        return true;
      });
    }
    for (auto& process : processes) EXPECT_TRUE(process.Succeeded());
    // 3 processes with 2 threads each make 6 writers, so 300 characters after 50 rounds.
    EXPECT_EQ(test::readBytes(target).size(), 6U * kRounds);
  }
}

TEST_F(Locks, ReadersShareAndTheLastOneTidiesUp) {
  SemaphoreFile reader(target, LockType::FileLock);
  ASSERT_TRUE(reader.Lock(LockMode::Shared, Timeout::zero()));
  EXPECT_TRUE(canLock(LockType::FileLock, LockMode::Shared));
  EXPECT_FALSE(SemaphoreFile(target, LockType::FileLock).Lock(LockMode::Exclusive, Timeout(20)));
  EXPECT_THAT(log.Take(), HasSubstr("deadTime"));
  // An object that already holds a lock refuses a second one, even a shared one, and keeps the
  // first.
  EXPECT_FALSE(reader.Lock(LockMode::Shared, Timeout::zero()));
  EXPECT_THAT(log.Take(), HasSubstr("Already Locked"));
  EXPECT_TRUE(reader.IsLocked());
  reader.Unlock();
  EXPECT_THAT(test::namesIn(folder.Path()), IsEmpty());
}

TEST_F(Locks, AFileLockNamesItsHolderAndDiesWithIt) {
  startHolder(LockType::FileLock);
  EXPECT_THAT(test::readBytes(withSuffix(target, ".lock")),
              testing::MatchesRegex("Host:.+,user:.*,machineid:[0-9a-f]{32}\n"));
  EXPECT_FALSE(canLock(LockType::FileLock, LockMode::Shared));
  // Killed, the child cannot unlock or tidy up, yet the lock must be free at once, with no waiting
  // for an age limit.
  holder->Kill();
  EXPECT_TRUE(canLock(LockType::FileLock));
}

TEST_F(Locks, AFolderLockIsStaleOnlyWhenOldAndItsHolderDead) {
  startHolder(LockType::FolderLock);
  // Age alone is not enough: the folder looks 5000 seconds old, but its holder is still running.
  ageLockFolder(5000);
  EXPECT_FALSE(canLock(LockType::FolderLock));
  EXPECT_THAT(log.Take(), HasSubstr("lock time out"));
  holder->Kill();
  // The holder is dead now, so only age decides: 590 seconds is too young and 605 is old enough,
  // which puts the limit between the two.
  ageLockFolder(590);
  EXPECT_FALSE(canLock(LockType::FolderLock));
  ageLockFolder(605);
  EXPECT_TRUE(canLock(LockType::FolderLock));
  EXPECT_THAT(log.Take(), HasSubstr("Timeout:"));
  EXPECT_THAT(test::namesIn(folder.Path()), testing::ElementsAre("held"));
}

// Anyone who can write to the queue can plant a stale lock folder; removing it must not reach
// through what it holds.
TEST_F(Locks, AStaleLockFolderWithContentIsLeftAsItIs) {
  const Path lockFolder = withSuffix(target, ".flock");
  test::writeBytes(folder / "outside/survey.txt", "someone else's work");
  // A lock folder that SemaphoreFile made has no such content. Stale or not, a filled one must not
  // be emptied, so the lock stays refused.
  test::writeBytes(lockFolder / "d/file", "planted");
  ASSERT_EQ(symlink((folder / "outside").c_str(), (lockFolder / "d/e").c_str()), 0);
  ageLockFolder(5000);
  EXPECT_FALSE(canLock(LockType::FolderLock));
  EXPECT_THAT(log.Take(), HasSubstr("remove  Failed:"));
  EXPECT_THAT(test::namesIn(lockFolder / "d"), testing::ElementsAre("e", "file"));
  EXPECT_THAT(test::namesIn(folder / "outside"), testing::ElementsAre("survey.txt"));
}

TEST_F(Locks, HopelessLocksFailAtOnce) {
  const std::pair<LockType, const char*> cases[] = {
      {LockType::FileLock, "LockByFile Failed!"},
      {LockType::FolderLock, ".flock,err=2"},
      {LockType::DistributedLock, "unsupport lock type"},
      {LockType{3}, "unknown lock type:3"}};
  for (const auto& [type, message] : cases) {
    // The wait is unlimited, so an error that waiting cannot cure has to end the attempt, or this
    // test would hang. The folder gone is missing, which gives err=2, ENOENT, for the folder lock.
    EXPECT_FALSE(SemaphoreFile(folder / "gone/a", type).Lock(LockMode::Exclusive, kWaitForever));
    EXPECT_THAT(log.Take(), HasSubstr(message));
  }
}

}  // namespace
}  // namespace quiltmere
