#pragma once

#include <map>
#include <string>

#include "General/Common/RefPtr.h"
#include "job/Task.h"

namespace quiltmere::job {

/// By task ID. The order of IDs is the order of readiness, of dispatch and of the job file.
using TaskMap = std::map<std::string, RefPtr<Task>>;

/// A job's tasks by how far they have come. A task may be in several groups, or in none.
struct TaskGroups {
  TaskGroups() = default;
  explicit TaskGroups(const TaskMap& tasks);

  /// The status of a job with these tasks. One without tasks is completed.
  Status GetStatus() const;

  TaskMap unplanned;
  TaskMap planned;
  TaskMap ready;
  TaskMap running;
  TaskMap completed;
  TaskMap failed;
};

}  // namespace quiltmere::job
