#include "job/QueueSettings.h"

#include <cstdint>

#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Encoding.h"
#include "foundation/text/Log.h"
#include "foundation/text/Numbers.h"

namespace quiltmere::job {
namespace {

constexpr char kLockTypeFileName[] = "configure";
constexpr wchar_t kJobFileLimitVariable[] = L"QUILTMERE_JOB_FILE_LIMIT_MB";
// A job of a real block inflates to well under 1 MiB: its tasks' definitions lie in files of their
// own.
constexpr std::size_t kDefaultJobFileLimitMiB = 256;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// Longer than any path, and far longer than a lock type's name.
constexpr std::size_t kFirstLineBytes = 64 * 1024;

/// Empty for a file that is missing or cannot be read. Only the file's head is read, since anyone
/// who writes the queue may make it huge.
std::string readFirstLine(const Path& file) {
  const std::string text = readFileHead(file, kFirstLineBytes).value_or("");
  return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

std::size_t MaxQueueFileBytes() {
  const std::string setting = toUTF8(getEnvironmentValue(kJobFileLimitVariable));
  const auto mebibytes = parseNumber<std::size_t>(setting);
  if (setting.empty() || (mebibytes && *mebibytes > 0 && *mebibytes < SIZE_MAX / kMiB)) {
    return mebibytes.value_or(kDefaultJobFileLimitMiB) * kMiB;
  }
  logWarning("ignored the setting ", kJobFileLimitVariable, ":", setting);
  return kDefaultJobFileLimitMiB * kMiB;
}

Path DefaultQueueRoot() {
  const Path userFolder = getUserAppFolder();
  const Path file = userFolder / "job-config.ini";
  if (!pathExists(file)) {
    Path root = userFolder / "job";
    // Several engines may start at once. Should the save fail, the next one finds this root again.
    SemaphoreFile lock(file, LockType::FileLock);
    if (createDirectories(userFolder) && lock.Lock(LockMode::Exclusive, kWaitForever)) {
      replaceFile(file, concat(root, '\n'));
    }
    return root;
  }
  const Path root = toForwardSlashes(Path(readFirstLine(file)));
  const Path last = root.filename();
  return last == "." || last == ".." || last == "/" ? root.parent_path() : root;
}

LockType ReadQueueLockType(const Path& root, Timeout wait) {
  if (!pathExists(root)) return LockType::FileLock;
  const Path file = root / kLockTypeFileName;
  const auto gone = [&root] {
    if (isFolder(root)) return false;
    logError("File Not Exist:", root);
    return true;
  };
  if (gone()) return LockType::FileLock;
  // A share without file locks is just the one whose file must be heeded, so it is read regardless,
  // and so it is when someone holds the lock for too long.
  SemaphoreFile lock(file, LockType::FileLock);
  if (!lock.Lock(LockMode::Exclusive, wait)) {
    // The lock fails at once when the folder went away after the first look.
    if (gone()) return LockType::FileLock;
    logError("lock file failed:", file);
  }
  return lockTypeFromString(utf8ToWide(readFirstLine(file)));
}

bool ChangeQueueLockType(const Path& root, LockType lockType, Timeout wait) {
  if (!createDirectories(root)) return fail("dir not exists:", root);
  const Path file = root / kLockTypeFileName;
  SemaphoreFile lock(file, lockType);
  if (!lock.Lock(LockMode::Exclusive, wait)) return fail("lock file failed:", file);
  const std::string name = toUTF8(lockTypeToString(lockType));
  logDebug("Change locktype to ", name);
  // Readers may hold a lock of another type, so the file is replaced whole.
  return replaceFile(file, name) || fail("open file failed:", file);
}

}  // namespace quiltmere::job
