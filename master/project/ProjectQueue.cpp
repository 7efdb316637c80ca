#include "master/project/ProjectQueue.h"

#include <set>

#include "foundation/text/Log.h"
#include "job/JobId.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"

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

namespace {

constexpr job::Status kUnfinished = job::kPlanned | job::kRunning;

void addJobsOf(const TileList& tiles, std::vector<std::wstring>& jobs) {
  for (const auto& tile : tiles) {
    if (tile->GetJobId()) jobs.push_back(*tile->GetJobId());
  }
}

std::vector<std::wstring> unfinishedIn(const job::FileJobTaskManager& queue,
                                       const std::vector<std::wstring>& jobs,
                                       job::Status statuses = kUnfinished) {
  std::vector<std::wstring> unfinished;
  // A reconstruction's tiles and its productions' tiles name the same jobs.
  std::set<std::wstring> seen;
  for (const std::wstring& id : jobs) {
    if (!seen.insert(id).second) continue;
    if (job::checkJobId(id) && queue.GetLayout().Locate(id, statuses)) unfinished.push_back(id);
  }
  return unfinished;
}

}  // namespace

std::vector<std::wstring> jobsOf(const Reconstruction& reconstruction) {
  std::vector<std::wstring> jobs;
  addJobsOf(reconstruction.GetDividedTiles(), jobs);
  for (const auto& production : reconstruction.GetProductions()) addJobsOf(production->tiles, jobs);
  return jobs;
}

std::vector<std::wstring> jobsOf(const AeroTriangulation& block) {
  std::vector<std::wstring> jobs;
  if (block.GetJobId()) jobs.push_back(*block.GetJobId());
  for (const auto& reconstruction : block.GetReconstructions()) {
    const std::vector<std::wstring> more = jobsOf(*reconstruction);
    jobs.insert(jobs.end(), more.begin(), more.end());
  }
  return jobs;
}

std::vector<std::wstring> findUnfinishedJobs(const Project& project,
                                             const std::vector<std::wstring>& jobs) {
  if (jobs.empty()) return {};
  const RefPtr<job::FileJobTaskManager> queue = openProjectQueue(project);
  return queue ? unfinishedIn(*queue, jobs) : std::vector<std::wstring>();
}

bool mayStillBeWorkedOn(const Project& project, const std::wstring& job) {
  const RefPtr<job::FileJobTaskManager> queue = openProjectQueue(project);
  return queue && !unfinishedIn(*queue, {job}, kUnfinished | job::kCancelled).empty();
}

void cancelUnfinishedJobs(const Project& project, const std::vector<std::wstring>& jobs) {
  if (jobs.empty()) return;
  const RefPtr<job::FileJobTaskManager> queue = openProjectQueue(project);
  if (!queue) return logError("the jobs of a removed object cannot be cancelled");
  // As the project's jobs name it, and as their files give it back.
  const Path own = toPath(toWide(project.GetProjectDir()));
  for (const std::wstring& id : unfinishedIn(*queue, jobs)) {
    // An ID that an object recorded may since have gone to another project's job, of a submission
    // cut off before its own job went out: that job is not this project's to cancel.
    if (queue->GetJobLocation(id, /*loadWhenMissing=*/true).path != own) {
      logWarning("the job that a removed object names works for another project:", id);
      continue;
    }
    if (!queue->ChangeJobStatus(id, job::kCancelled, {}, kUnfinished)) {
      logError("the job of a removed object cannot be cancelled:", id);
    }
  }
}

}  // namespace quiltmere::master
