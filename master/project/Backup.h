#pragma once

#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"

namespace quiltmere::master {

inline Path backupOf(const Path& document) { return withSuffix(document, ".bak"); }

/// Replaces `target`. Documents are copied to their backups, never moved, so that no failure leaves
/// one missing.
inline bool copyOver(const Path& source, const Path& target) {
  return copyFileWithRetry(source, target, IfExists::Replace, PartFile::kCommitTimeout);
}

}  // namespace quiltmere::master
