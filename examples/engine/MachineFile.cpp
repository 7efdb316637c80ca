#include "examples/engine/MachineFile.h"

#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"

namespace quiltmere::engine {
namespace {

// Well below the hour after which other runners hand this one's tasks out again.
constexpr std::chrono::seconds kRefreshPeriod(10);

}  // namespace

MachineFile::MachineFile(const job::QueueLayout& queue, std::int32_t port)
    : file_(queue.MachineFilePath(getMachineID(), getLocalHostName(), port)),
      written_(std::chrono::steady_clock::now() - kRefreshPeriod) {}

MachineFile::~MachineFile() { removeFile(file_); }

bool MachineFile::KeepFresh() {
  const auto now = std::chrono::steady_clock::now();
  if (now - written_ < kRefreshPeriod) return true;
  // Only the time of the last write is read, never the content.
  if (!replaceFile(file_, getLocalHostName())) return fail("cannot write the machine file ", file_);
  written_ = now;
  return true;
}

}  // namespace quiltmere::engine
