#pragma once

#include "General/Common/RefPtr.h"
#include "foundation/platform/Path.h"
#include "job/FileJobTaskManager.h"

namespace quiltmere {

namespace master {
class Project;
}

/// Opens the queue in `folder`, making its folders. Null on failure, which the caller reports.
RefPtr<job::FileJobTaskManager> openJobQueue(const Path& folder);
/// The queue of a project's jobs: its job folder, else the user's default queue. Null also for a
/// project that is gone.
RefPtr<job::FileJobTaskManager> openJobQueue(const master::Project* project);
/// As above, and the queue uses the project's kind of lock from now on.
RefPtr<job::FileJobTaskManager> openJobQueueWithLockType(const master::Project& project);

}  // namespace quiltmere
