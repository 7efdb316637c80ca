#include "foundation/storage/OFStream.h"

#include "foundation/Guard.h"
#include "foundation/Identity.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileFaults.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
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
  // The standard stream would follow a link that somebody put in place of the file, so it opens
  // the file that we have opened.
  File own;
  if (const auto error = own.Open(localPath_, File::Access::Update)) {
    logError("open file failed:", localPath_, ",error:", error.value());
    setstate(std::ios::failbit);
    return;
  }
  const Path reopened = own.GetReopenPath();
  open((reopened.empty() ? localPath_ : reopened).c_str(), mode);
  if (own.Close()) setstate(std::ios::failbit);
}

OFStream::~OFStream() {
  guarded([this] { Close(); });
}

bool OFStream::Close() {
  if (closed_) return !fail();
  closed_ = true;
  if (is_open()) {
    // The buffer reaches the file as the stream closes, so both its last write and the close
    // itself can fail here.
    const bool writeFails = static_cast<bool>(injectedFileFault());
    const bool closeFails = static_cast<bool>(injectedFileFault());
    if (writeFails || closeFails) setstate(std::ios::failbit);
  }
  close();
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
