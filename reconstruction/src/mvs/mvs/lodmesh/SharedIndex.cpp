#include "mvs/lodmesh/SharedIndex.h"

#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeText.h"

namespace quiltmere::mvs {

bool SharedIndex::Lock(Timeout timeout) {
  return lock_.Lock(LockMode::Exclusive, timeout) || fail("SemaphoreFile lock Failed: ", file_);
}

std::optional<std::string> SharedIndex::Read() const {
  // Writers of other computers share the index: one too large to be parsed is not read whole.
  const std::size_t limit = documentTextLimit();
  bool tooLarge = false;
  auto content = readFileAtMost(file_, limit, &tooLarge);
  if (tooLarge) {
    logError("the index is larger than ", limit, " bytes:", file_);
  } else if (!content) {
    logError("open file failed:", file_);
  }
  return content;
}

bool SharedIndex::Commit(std::string_view content) {
  return replaceFile(file_, content) || fail("writing Error");
}

}  // namespace quiltmere::mvs
