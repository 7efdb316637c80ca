#include "mvs/lodmesh/SharedIndex.h"

#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"

namespace quiltmere::mvs {

bool SharedIndex::Lock(Timeout timeout) {
  return lock_.Lock(LockMode::Exclusive, timeout) || fail("SemaphoreFile lock Failed: ", file_);
}

std::optional<std::string> SharedIndex::Read() const {
  auto content = readFile(file_);
  if (!content) logError("open file failed:", file_);
  return content;
}

bool SharedIndex::Commit(std::string_view content) {
  return replaceFile(file_, content) || fail("writing Error");
}

}  // namespace quiltmere::mvs
