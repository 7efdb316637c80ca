#pragma once

#include <cstddef>

#include "foundation/storage/SemaphoreFile.h"

namespace quiltmere::job {

/// The root that this user's "job-config.ini" names. When there is no such file, it is written with
/// the folder "job" beside it. Empty when the file names none.
Path DefaultQueueRoot();

/// The lock type that all users of the queue at `root` must take: file locks, unless the queue's
/// "configure" file names another. The file is read under its lock, or, when that is not had
/// within `wait`, without it.
LockType ReadQueueLockType(const Path& root, Timeout wait);

/// The most bytes that a job, feedback or task-property file may hold, and that a compressed job
/// file may inflate to: the setting QUILTMERE_JOB_FILE_LIMIT_MB, in MiB, or 256 MiB. Anyone who
/// writes the queue could otherwise make every client and engine that reads a small file hold
/// gigabytes.
std::size_t MaxQueueFileBytes();

/// Rewrites that file, failing when its lock is not had within `wait`. Managers that exist already
/// keep the type that they have read.
bool ChangeQueueLockType(const Path& root, LockType lockType, Timeout wait);

}  // namespace quiltmere::job
