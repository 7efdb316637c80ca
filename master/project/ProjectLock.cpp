/*
 * Takes, moves and gives up the locks that keep a project folder to one writer. A hold has two
 * parts, one on the document and one on the note's path, so two documents of one folder still
 * collide on the second. Acquire gathers new locks in local holds and changes the members only
 * once it has them all. WriteNote comes after a successful Acquire, since it finds the folder
 * through the file held.
 */
#include "master/project/ProjectLock.h"

#include "foundation/Guard.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/FileUtilities.h"

namespace quiltmere::master {

std::optional<std::wstring> ProjectLock::ReadHolder(const Path& file) {
  const auto note = readFile(GetNotePath(file.parent_path()));
  if (!note) return std::nullopt;
  // Without a line end the search gives npos, and the whole note is returned.
  return utf8ToWide(note->substr(0, note->find_first_of("\r\n")));
}

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept {
  if (this == &other) return *this;
  // Dropping the locks alone would leave this object's note behind in its folder.
  guarded([this] { Release(); });
  document_ = std::move(other.document_);
  data_ = std::move(other.data_);
  file_ = std::move(other.file_);
  other.file_.clear();
  return *this;
}

ProjectLock::~ProjectLock() {
  guarded([this] { Release(); });
}

bool ProjectLock::Holds(const Path& file) const {
  return LiesBeside(file) && file.filename() == file_.filename();
}

bool ProjectLock::HoldsFileIn(const Path& folder) const {
  return IsHeld() && isSameFile(absolutePath(folder), file_.parent_path());
}

bool ProjectLock::Hold::Take(const Path& target, LockType type, Timeout timeout) {
  auto fileLock = std::make_unique<SemaphoreFile>(target, LockType::FileLock);
  // The timeout counts for each lock: with 3 seconds, an Acquire of the folder type may wait four
  // times, 12 seconds in all.
  if (!fileLock->Lock(LockMode::Exclusive, timeout)) return false;
  std::unique_ptr<SemaphoreFile> folderLock;
  if (type == LockType::FolderLock) {
    folderLock = std::make_unique<SemaphoreFile>(target, LockType::FolderLock);
    if (!folderLock->Lock(LockMode::Exclusive, timeout)) return false;
  }
  file = std::move(fileLock);
  folder = std::move(folderLock);
  return true;
}

bool ProjectLock::Acquire(const Path& file, LockType type, Timeout timeout, ProjectLock* earlier) {
  const Path absolute = absolutePath(file);
  Hold document;
  if (!document.Take(absolute, type, timeout)) return false;
  // In the same folder the data's hold and the note stay true.
  if (LiesBeside(absolute)) {
    document_ = std::move(document);
    file_ = absolute;
    return true;
  }
  Hold data;
  if (!data.Take(GetNotePath(absolute.parent_path()), type, timeout)) return false;
  if (earlier) {
    *earlier = std::move(*this);
  } else {
    // Only now, with both new holds taken, can the old one go without risk of ending up with
    // neither.
    Release();
  }
  document_ = std::move(document);
  data_ = std::move(data);
  file_ = absolute;
  return true;
}

void ProjectLock::WriteNote() const {
  saveFile(GetNotePath(file_.parent_path()),
           concat(getLocalHostName(), ' ', getCurrentUserName(), '\n'));
}

void ProjectLock::Release() {
  if (!IsHeld()) return;
  // The note goes first, or it might already be the next holder's.
  removeFile(GetNotePath(file_.parent_path()));
  data_ = {};
  document_ = {};
  file_.clear();
}

bool ProjectLock::LiesBeside(const Path& file) const {
  return HoldsFileIn(absolutePath(file).parent_path());
}

}  // namespace quiltmere::master
