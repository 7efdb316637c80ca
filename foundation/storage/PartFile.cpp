#include "foundation/storage/PartFile.h"

#include "foundation/Guard.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/Container.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/OFStream.h"

namespace quiltmere {

PartFile::PartFile(const Path& target) : tempPath_(withSuffix(target, ".tmp")), target_(target) {}

PartFile::~PartFile() {
  if (!finished_) guarded([this] { Discard(); });
}

bool PartFile::Finish(Timeout timeout) {
  if (finished_) return false;
  finished_ = true;
  if (renameFileWithRetry(tempPath_, target_, timeout)) return true;
  Discard();
  return false;
}

void PartFile::Discard() const {
  if (const auto error = removeFile(tempPath_)) {
    logError(error.message(), ": ", quotedPath(tempPath_));
  }
}

bool replaceFile(const Path& target, std::string_view content) {
  PartFile part(target);
  return saveFile(part.GetTempPath(), content) && part.Finish();
}

bool replaceFile(const Path& target, const ContentWriter& write) {
  PartFile part(target);
  OFStream stream(part.GetTempPath());
  return stream && write(stream) && stream.Close() && part.Finish();
}

bool replaceEncipheredFile(const Path& target, const ContentWriter& write) {
  return replaceFile(target, [&](std::ostream& file) {
    Filtering_OStream container(file);
    return write(container) && container.flush();
  });
}

}  // namespace quiltmere
