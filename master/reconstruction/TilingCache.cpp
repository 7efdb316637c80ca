#include "master/reconstruction/TilingCache.h"

#include "foundation/platform/FileSystem.h"
#include "master/tiling/TilingData.h"

namespace quiltmere::master {
namespace {

/// A file system that cannot tell so short a time only makes us work the data out again.
constexpr std::chrono::microseconds kJustAfter{1};
/// Early, yet within the range of every file system.
constexpr FileTime kLongAgo{std::chrono::hours(24 * 365 * 20)};

}  // namespace

bool TilingCache::Holds(const Path& folder, const Path& document, std::uint64_t stamp,
                        std::uint64_t savedStamp) const {
  if (content_ && content_->folder == folder) return content_->stamp == stamp;
  return stamp == savedStamp && TilingDataFiles(folder).AreNewerThan(document);
}

void TilingCache::Validate(const Path& folder, const Path& document) {
  const auto documentTime = lastWriteTime(document);
  if (!documentTime) return;
  for (const Path& file : TilingDataFiles(folder).All()) {
    if (lastWriteTime(file) <= documentTime) setLastWriteTime(file, *documentTime + kJustAfter);
  }
}

void TilingCache::Expire(const Path& folder) {
  for (const Path& file : TilingDataFiles(folder).All()) {
    // Only a file's owner may date it.
    if (setLastWriteTime(file, kLongAgo)) removeFile(file);
  }
}

}  // namespace quiltmere::master
