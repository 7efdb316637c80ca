#pragma once

#include "foundation/storage/SemaphoreFile.h"

namespace quiltmere::job {

/// The root that this user's "job-config.ini" names. When there is no such file, it is written with
/// the folder "job" beside it. Empty when the file names none.
Path DefaultQueueRoot();

/// The lock type that all users of the queue at `root` must take: file locks, unless the queue's
/// "configure" file names another.
LockType ReadQueueLockType(const Path& root);

/// Rewrites that file. Managers that exist already keep the type that they have read.
bool ChangeQueueLockType(const Path& root, LockType lockType);

}  // namespace quiltmere::job
