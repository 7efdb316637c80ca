#include "master/project/ProjectQueue.h"

#include "master/project/Project.h"

namespace quiltmere::master {

RefPtr<job::FileJobTaskManager> openProjectQueue(const Project& project, QueueLockChoice lock) {
  const RefPtr<job::Connection> connection = job::Connection::Create();
  // Without a queue of its own a project's jobs go to the user's default queue, which the
  // manager opens for a connection that names no folder.
  if (!project.GetJobDir().empty()) {
    connection->SetProperty(job::Connection::kJobQueueDir, toWide(project.GetJobDir()));
    if (lock == QueueLockChoice::Project)
      connection->SetProperty(job::Connection::kLockType,
                              lockTypeToString(project.GetJobLockType()));
  }
  return job::FileJobTaskManager::Create(connection.get());
}

}  // namespace quiltmere::master
