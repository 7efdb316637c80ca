#pragma once

#include "General/Common/RefPtr.h"
#include "job/FileJobTaskManager.h"

namespace quiltmere::master {

class Project;

enum class QueueLockChoice : std::uint8_t {
  /// The queue keeps the kind of lock that it names.
  Stored,
  /// The queue takes the project's kind of lock from now on.
  Project,
};

/// Opens the queue that the project's jobs go to: its job folder, or the user's default queue
/// when it has none. Null when the queue cannot be opened, which the queue has logged.
RefPtr<job::FileJobTaskManager> openProjectQueue(const Project& project,
                                                 QueueLockChoice lock = QueueLockChoice::Stored);

}  // namespace quiltmere::master
