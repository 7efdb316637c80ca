#include "foundation/storage/OFStream.h"

#include "foundation/Guard.h"
#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/platform/WriteFaults.h"
#include "foundation/storage/FileUtilities.h"

namespace quiltmere {
namespace {

constexpr std::chrono::seconds kCopyTimeout{300};

}  // namespace

OFStream::OFStream(const Path& path, std::ios::openmode mode) : localPath_(path) {
  if (isNetworkPath(path)) {
    networkTarget_ = path;
    localPath_ = getUserAppFolder() / "files" / concat(makeUuid(), path.extension());
    createParentDirectories(localPath_);
  }
  imbue(std::locale::classic());
  if (countWrite()) {
    setstate(std::ios::failbit);
  } else {
    open(localPath_.c_str(), mode);
  }
}

OFStream::~OFStream() {
  guarded([this] { Close(); });
}

bool OFStream::Close() {
  if (closed_) return !fail();
  closed_ = true;
  close();
  // The bytes may have reached the disk only now.
  if (countWrite()) setstate(std::ios::failbit);
  if (fail()) {
    logError("write file failed:", localPath_);
  } else if (!networkTarget_.empty() && !DeliverPrivateCopy()) {
    setstate(std::ios::failbit);
  }
  return !fail();
}

bool OFStream::DeliverPrivateCopy() {
  if (!copyFileWithRetry(localPath_, networkTarget_, IfExists::Replace, kCopyTimeout)) {
    logError("copy file ", localPath_, "  to ", quotedPath(networkTarget_), " failed");
    return false;
  }
  if (const auto error = removeFile(localPath_)) {
    logError("remove file ", localPath_, " failed,error:", error.message());
  }
  return true;
}

}  // namespace quiltmere
