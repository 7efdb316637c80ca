#include "sdk/JobQueue.h"

#include "master/project/Project.h"

namespace quiltmere {

RefPtr<job::FileJobTaskManager> openJobQueue(const Path& folder) {
  const RefPtr<job::Connection> connection =
      job::Connection::Create({{job::Connection::kJobQueueDir, toWide(folder)}});
  return job::FileJobTaskManager::Create(connection.get());
}

RefPtr<job::FileJobTaskManager> openJobQueue(const master::Project* project) {
  return project ? openJobQueue(project->GetJobDir()) : nullptr;
}

RefPtr<job::FileJobTaskManager> openJobQueueWithLockType(const master::Project& project) {
  const RefPtr<job::Connection> connection = job::Connection::Create();
  if (!project.GetJobDir().empty()) {
    connection->SetProperty(job::Connection::kJobQueueDir, toWide(project.GetJobDir()));
    connection->SetProperty(job::Connection::kLockType, lockTypeToString(project.GetJobLockType()));
  }
  return job::FileJobTaskManager::Create(connection.get());
}

}  // namespace quiltmere
