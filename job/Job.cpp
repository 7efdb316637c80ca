/*
 * Holds a job's tasks by ID and derives the links between them. Each task stores the IDs it waits
 * for and that of its parent; `BuildTaskGraph` turns these round into dependents and children.
 * Changes to the tasks or their dependencies only mark that result stale, so it must be rebuilt
 * before `CollectRelatedTasks` follows dependents or children, as `RemoveDescendants` does.
 */
#include "job/Job.h"

#include <algorithm>

namespace quiltmere::job {

Job* Job::Create() { return new Job; }

Job::~Job() { Unlock(); }

Task* Job::GetTask(const std::string& id) const {
  const auto found = tasks_.find(id);
  return found == tasks_.end() ? nullptr : found->second.get();
}

bool Job::HasTaskOrReservedId(const std::string& id) const {
  return GetTask(id) || id == kParentDependenciesId || id == kParentTaskId ||
         id == kParentDependentsId;
}

bool Job::AddTask(Task* task) {
  if (!task) return false;
  tasks_[task->GetID()] = task;
  task->GetRunInfo().StampSubmit();
  graphDirty_ = true;
  return true;
}

bool Job::AddDependency(const std::string& taskId, const std::string& dependsOnId) {
  // Both IDs must be known already, so tasks are added before requests that name them. No task's
  // own dependencies change here, so the graph is not marked stale.
  if (!HasTaskOrReservedId(taskId) || !HasTaskOrReservedId(dependsOnId)) return false;
  requestedDependencies_[taskId].insert(dependsOnId);
  return true;
}

bool Job::AddDependencies(const std::string& taskId, const TaskIds& ids) {
  Task* task = GetTask(taskId);
  const auto isHeld = [this](const std::string& id) { return GetTask(id) != nullptr; };
  // Checked before the insertion, so one unknown ID leaves the task unchanged. An empty `ids`
  // succeeds for a held task.
  if (!task || !std::all_of(ids.begin(), ids.end(), isHeld)) return false;
  task->dependencies_.insert(ids.begin(), ids.end());
  graphDirty_ = true;
  return true;
}

void Job::BuildTaskGraph() {
  if (!graphDirty_) return;
  // All links are cleared before any is added: a single pass would wipe those that earlier tasks
  // had just put on later ones.
  for (const auto& [id, task] : tasks_) {
    task->dependents_.clear();
    task->children_.clear();
  }
  for (const auto& [id, task] : tasks_) {
    for (const std::string& dependencyId : task->dependencies_) {
      if (Task* dependency = GetTask(dependencyId)) dependency->dependents_.insert(id);
    }
    if (!task->HasRegularParent()) continue;
    if (Task* parent = GetTask(task->parentId_)) parent->children_.insert(id);
  }
  graphDirty_ = false;
}

void Job::CollectRelatedTasks(const std::string& id, TaskIds& related, TaskIds& visited,
                              TaskRelation relation, bool recursive) const {
  const TaskIds Task::*const edges = relation == TaskRelation::Dependencies ? &Task::dependencies_
                                     : relation == TaskRelation::Dependents ? &Task::dependents_
                                                                            : &Task::children_;
  std::vector<std::string> open = {id};
  while (!open.empty()) {
    const Task* task = GetTask(open.back());
    open.pop_back();
    if (!task) continue;
    for (const std::string& next : task->*edges) {
      // Marking a task when it is found ends the walk even on a cycle. With A the parent of B, and
      // B of C, the children of A are B and C, or without `recursive` only B.
      if (!visited.insert(next).second) continue;
      related.insert(next);
      if (recursive) open.push_back(next);
    }
  }
}

bool Job::RemoveDescendants(const std::string& id) {
  if (!GetTask(id)) return false;
  BuildTaskGraph();
  TaskIds descendants;
  // Holds the task itself from the start, so that a cycle of parents cannot have it removed with
  // its descendants.
  TaskIds visited = {id};
  CollectRelatedTasks(id, descendants, visited, TaskRelation::Children, /*recursive=*/true);
  RemoveTasks(descendants);
  return true;
}

void Job::RemoveTasks(const TaskIds& ids) {
  for (const std::string& id : ids) tasks_.erase(id);
  // A task that waited for a removed one would wait for ever.
  for (const auto& [id, task] : tasks_) {
    TaskIds& dependencies = task->dependencies_;
    for (auto dependency = dependencies.begin(); dependency != dependencies.end();) {
      dependency = ids.count(*dependency) ? dependencies.erase(dependency) : std::next(dependency);
    }
  }
  graphDirty_ = true;
}

}  // namespace quiltmere::job
