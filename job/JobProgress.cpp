#include <algorithm>

#include "foundation/text/Log.h"
#include "job/Job.h"

namespace quiltmere::job {
namespace {

constexpr float kFullPercent = 100;

void addIdsOfTypes(const TaskMap& group, const std::vector<TaskType>& types, TaskIds& ids) {
  for (const auto& [id, task] : group) {
    if (types.empty() || std::count(types.begin(), types.end(), task->GetType()) > 0)
      ids.insert(id);
  }
}

}  // namespace

void Job::ClassifyTasks(const std::vector<TaskType>& types) {
  groups_ = TaskGroups(tasks_);
  readyTaskIds_.clear();
  if (!groups_.failed.empty()) return;
  addIdsOfTypes(groups_.ready, types, readyTaskIds_);
  addIdsOfTypes(groups_.running, types, runningTaskIds_);
}

float Job::ComputePercent(const TaskIds& ids) const {
  float percent = 0;
  for (const std::string& id : ids) {
    if (const Task* task = GetTask(id)) percent += task->percent_ * task->workLoad_ / kFullPercent;
  }
  return std::min(percent, kFullPercent);
}

void Job::UpdatePercent() {
  TaskIds all;
  for (const auto& [id, task] : tasks_) all.insert(all.end(), id);
  feedback_.percent = ComputePercent(all);
}

void Job::Refresh(const FeedbackUpdate& update) {
  ClassifyTasks();
  if (ReleaseWaitingTasks()) ClassifyTasks();
  ChangeStatus(GetGroupStatus(), update);
}

// Pass by pass, as if the job were classified anew before each: a pass makes ready the planned
// tasks whose dependencies are all completed, and completes the markers among them. Only what
// waited for those markers can become ready in the next pass, so a chain of markers costs its
// length, not its length times the job's size.
bool Job::ReleaseWaitingTasks() {
  BuildTaskGraph();
  const auto isCompleted = [this](const std::string& id) {
    const Task* task = GetTask(id);
    return task && task->HasStatus(kCompleted);
  };
  const auto isWaiting = [this](const std::string& id) {
    const auto planned = groups_.planned.find(id);
    return planned != groups_.planned.end() && !planned->second->HasStatus(kReady);
  };

  std::vector<Task*> candidates;
  for (const auto& [id, task] : groups_.planned) candidates.push_back(task.get());
  const Task* lastMarker = nullptr;
  while (!candidates.empty()) {
    std::vector<Task*> released;
    for (Task* task : candidates) {
      const TaskIds& dependencies = task->dependencies_;
      if (std::all_of(dependencies.begin(), dependencies.end(), isCompleted))
        released.push_back(task);
    }
    TaskIds next;
    for (Task* task : released) {
      task->status_ |= kReady;
      if (!task->HasStatus(kMarker)) continue;
      task->status_ |= kCompleted;
      lastMarker = task;
      next.insert(task->dependents_.begin(), task->dependents_.end());
    }
    candidates.clear();
    for (const std::string& id : next) {
      if (isWaiting(id)) candidates.push_back(GetTask(id));
    }
  }
  if (lastMarker) feedback_.SetMessage(lastMarker->message_);
  return lastMarker != nullptr;
}

void Job::ChangeStatus(Status status, const FeedbackUpdate& update) {
  if (status != kNoStatus) EnterStatus(status);
  feedback_.Apply(update);
}

void Job::EnterStatus(Status status) {
  const bool wasRunning = feedback_.status == kRunning;
  if (wasRunning && status != kRunning) runInfo_.SetRunEndTime();
  if (!wasRunning && status == kRunning) runInfo_.StampRun(port_);
  feedback_.status = status;
}

bool Job::SetTaskStatus(const std::string& taskId, Status status, float percent,
                        const FeedbackUpdate& update, bool increaseFailed) {
  Task* task = GetTask(taskId);
  if (!task) return false;
  if (increaseFailed) {
    printLine("Increase Failed Number");
    task->CountFailure();
  }
  if (!task->HasStatus(kRunning) && (status & kRunning)) task->runInfo_.StampRun(port_);
  if (status == kPlanned) task->status_ &= ~(kRunning | kCancelled | kCompleted | kFailed);
  task->status_ |= status;

  if (task->HasStatus(kCompleted)) {
    task->percent_ = percent >= 0 && percent <= kFullPercent ? percent : kFullPercent;
    UpdatePercent();
  }
  if (task->HasStatus(kCompleted) || (status & kFailed)) task->runInfo_.SetRunEndTime();
  Refresh(update);
  return true;
}

bool Job::SetTaskProgress(const std::string& taskId, const FeedbackUpdate& update, float percent) {
  Task* task = GetTask(taskId);
  if (!task) return false;
  // Unlike std::clamp, this does not let NaN through.
  task->percent_ = percent > 0 ? std::min(percent, kFullPercent) : 0;
  feedback_.Apply(update);
  UpdatePercent();
  return true;
}

void Job::Reset() {
  runInfo_.ClearRunTimes();
  feedback_.Reset();
  TaskIds addedWhileRunning;
  for (const auto& [id, task] : tasks_) {
    if (task->HasRegularParent()) {
      addedWhileRunning.insert(id);
    } else {
      task->ResetRun();
    }
  }
  RemoveTasks(addedWhileRunning);
  Refresh();
}

}  // namespace quiltmere::job
