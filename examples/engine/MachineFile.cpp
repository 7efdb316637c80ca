#include "examples/engine/MachineFile.h"

#include "foundation/Guard.h"
#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"

namespace quiltmere::engine {
namespace {

constexpr std::chrono::seconds kRetryPause(1);

}  // namespace

MachineFile::MachineFile(const job::QueueLayout& queue, std::int32_t port,
                         std::chrono::milliseconds period, std::chrono::seconds offline)
    : layout_(queue),
      file_(layout_.MachineFilePath(getMachineID(), getLocalHostName(), port)),
      period_(period),
      offline_(offline) {
  // Written before the first task is claimed, so that no other runner takes it back at once.
  fresh_ = Write();
  thread_ = std::thread([this] {
    if (!guarded([this] { return KeepFresh(), true; })) fresh_ = false;
  });
}

MachineFile::~MachineFile() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  thread_.join();
  if (layout_.IsOwnFolder(file_.parent_path())) removeFile(file_);
}

bool MachineFile::Write() {
  // Only the time of the last write is read, never the content. The nodes folder may have been
  // removed meanwhile; the queue's own folder is never made here, as it may be an absent share.
  const Path nodes = file_.parent_path();
  if (!isFolder(nodes) && isFolder(nodes.parent_path())) makeFolder(nodes);
  if (layout_.IsOwnFolder(nodes) && replaceFile(file_, getLocalHostName())) {
    if (!fresh_) logInfo("the machine file is written again ", file_);
    return true;
  }
  return !fresh_ ? false : fail("cannot write the machine file, trying again: ", file_);
}

void MachineFile::KeepFresh() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopped_.wait_for(lock, fresh_ ? period_ : std::chrono::milliseconds(kRetryPause),
                            [this] { return stopping_; })) {
    fresh_ = Write();
    if (fresh_) RemoveStale();
  }
}

void MachineFile::RemoveStale() const {
  // Our own file stands in for the time, as when runners judge each other.
  const auto now = lastWriteTime(file_);
  const auto names = listNames(file_.parent_path());
  if (!now || !names) return;
  for (const std::string& name : *names) {
    // A folder replaced by a link, before the walk or during it, holds other people's files.
    if (!layout_.IsOwnFolder(file_.parent_path())) return;
    const Path file = file_.parent_path() / name;
    const auto written = lastWriteTime(file);
    if (file == file_ || !written || *now - *written <= offline_ || !isFile(file)) continue;
    if (!removeFile(file)) logInfo("removed the machine file of a runner that is gone: ", file);
  }
}

}  // namespace quiltmere::engine
