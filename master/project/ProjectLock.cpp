#include "master/project/ProjectLock.h"

#include "foundation/Guard.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"

namespace quiltmere::master {

std::optional<std::wstring> ProjectLock::ReadHolder(const Path& file) {
  const auto note = readFile(GetNotePath(file.parent_path()));
  if (!note) return std::nullopt;
  return utf8ToWide(note->substr(0, note->find_first_of("\r\n")));
}

ProjectLock::~ProjectLock() {
  guarded([this] { Release(); });
}

bool ProjectLock::Holds(const Path& file) const {
  return LiesBeside(file) && file.filename() == file_.filename();
}

bool ProjectLock::HoldsFileIn(const Path& folder) const {
  return semaphore_ && isSameFile(absolutePath(folder), file_.parent_path());
}

bool ProjectLock::Acquire(const Path& file, LockType type, Timeout timeout) {
  const Path absolute = absolutePath(file);
  auto semaphore = std::make_unique<SemaphoreFile>(absolute, LockType::FileLock);
  if (!semaphore->Lock(LockMode::Exclusive, timeout)) return false;
  std::unique_ptr<SemaphoreFile> folderSemaphore;
  if (type == LockType::FolderLock) {
    folderSemaphore = std::make_unique<SemaphoreFile>(absolute, LockType::FolderLock);
    if (!folderSemaphore->Lock(LockMode::Exclusive, timeout)) return false;
  }
  // In the same folder the note stays true.
  if (!LiesBeside(absolute)) Release();
  semaphore_ = std::move(semaphore);
  folderSemaphore_ = std::move(folderSemaphore);
  file_ = absolute;
  return true;
}

void ProjectLock::WriteNote() const {
  saveFile(GetNotePath(file_.parent_path()),
           concat(getLocalHostName(), ' ', getCurrentUserName(), '\n'));
}

void ProjectLock::Release() {
  if (!semaphore_) return;
  // The note goes first, or it might already be the next holder's.
  removeFile(GetNotePath(file_.parent_path()));
  folderSemaphore_.reset();
  semaphore_.reset();
}

bool ProjectLock::LiesBeside(const Path& file) const {
  return HoldsFileIn(absolutePath(file).parent_path());
}

}  // namespace quiltmere::master
