/*
 * Opens job queues. A folder is opened through a connection built from its path, while for a
 * project the choice of queue is left to the model layer.
 */
#include "sdk/JobQueue.h"

#include "master/project/ProjectQueue.h"

namespace quiltmere {

RefPtr<job::FileJobTaskManager> openJobQueue(const Path& folder) {
  // Held in a RefPtr so that the connection stays alive while Create works with the bare pointer.
  const RefPtr<job::Connection> connection =
      job::Connection::Create({{job::Connection::kJobQueueDir, toWide(folder)}});
  return job::FileJobTaskManager::Create(connection.get());
}

RefPtr<job::FileJobTaskManager> openJobQueue(const master::Project* project) {
  return project ? master::openProjectQueue(*project) : nullptr;
}

RefPtr<job::FileJobTaskManager> openJobQueueWithLockType(const master::Project& project) {
  return master::openProjectQueue(project, master::QueueLockChoice::Project);
}

}  // namespace quiltmere
