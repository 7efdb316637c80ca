#include "job/SubJob.h"

namespace quiltmere::job {
namespace {

/// What each ID in a sub-job's requests stands for, in the job that has received its tasks.
class IdMeanings {
 public:
  IdMeanings(Job& job, const std::string& parentId, const Job& subJob) {
    for (const auto& [id, task] : subJob.GetTasks()) meanings_[id] = {id};
    const Task* parent = parentId.empty() ? nullptr : job.GetTask(parentId);
    if (!parent) return;
    meanings_[kParentTaskId] = {parentId};
    meanings_[kParentDependenciesId] = parent->GetDependencies();
    job.BuildTaskGraph();
    TaskIds visited;
    job.CollectRelatedTasks(parentId, meanings_[kParentDependentsId], visited,
                            TaskRelation::Dependents, /*recursive=*/false);
  }

  TaskIds Expand(const TaskIds& ids) const {
    TaskIds expanded;
    for (const std::string& id : ids) {
      const auto found = meanings_.find(id);
      if (found != meanings_.end()) expanded.insert(found->second.begin(), found->second.end());
    }
    return expanded;
  }

 private:
  std::map<std::string, TaskIds> meanings_;
};

}  // namespace

bool MergeSubJob(Job& job, const std::string& parentId, const Job& subJob, LockType lockType) {
  for (const auto& [id, task] : subJob.GetTasks()) {
    task->SetProjectLocation(job.GetProjectLocation());
    task->SetParentID(parentId);
    if (!job.AddTask(task.get()) || !task->SaveProperty(lockType)) return false;
  }
  const IdMeanings meanings(job, parentId, subJob);
  for (const auto& [waitingId, awaitedIds] : subJob.GetRequestedDependencies()) {
    const TaskIds awaited = meanings.Expand(awaitedIds);
    for (const std::string& id : meanings.Expand({waitingId})) job.AddDependencies(id, awaited);
  }
  return true;
}

}  // namespace quiltmere::job
