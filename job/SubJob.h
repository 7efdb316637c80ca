#pragma once

#include <string>

#include "job/Job.h"

namespace quiltmere::job {

/// Adds the tasks of `subJob` to `job` under the task `parentId`, writes their property files, and
/// turns the dependencies that `subJob` requested into real ones. After a failure `job` holds some
/// of the tasks, and must not be saved.
bool MergeSubJob(Job& job, const std::string& parentId, const Job& subJob, LockType lockType);

}  // namespace quiltmere::job
