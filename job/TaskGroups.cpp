#include "job/TaskGroups.h"

namespace quiltmere::job {
namespace {

struct GroupRule {
  TaskMap TaskGroups::*group;
  Status required;
  Status excluded;
};

// A task can be reported completed without being marked as running, for instance after another
// runner gave it back. It must not be offered again, since nobody could start it.
constexpr GroupRule kGroupRules[] = {
    {&TaskGroups::unplanned, kNoStatus, kPlanned},
    {&TaskGroups::planned, kPlanned, kReady | kCompleted | kFailed},
    {&TaskGroups::ready, kReady, kRunning | kMarker | kCompleted | kFailed},
    {&TaskGroups::running, kRunning, kCompleted | kFailed},
    {&TaskGroups::completed, kCompleted, kNoStatus},
    {&TaskGroups::failed, kFailed, kNoStatus},
};

}  // namespace

TaskGroups::TaskGroups(const TaskMap& tasks) {
  for (const GroupRule& rule : kGroupRules) {
    TaskMap& group = this->*rule.group;
    for (const auto& entry : tasks) {
      if (entry.second->HasStatus(rule.required, rule.excluded)) group.insert(group.end(), entry);
    }
  }
}

Status TaskGroups::GetStatus() const {
  if (!failed.empty()) return kFailed;
  if (!running.empty()) return kRunning;
  if (unplanned.empty() && planned.empty() && ready.empty()) return kCompleted;
  return completed.empty() ? kPlanned : kRunning;
}

}  // namespace quiltmere::job
