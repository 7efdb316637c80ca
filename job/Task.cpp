#include "job/Task.h"

#include <limits>
#include <vector>

#include "foundation/Identity.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "job/QueueSettings.h"

namespace quiltmere::job {
namespace {

constexpr std::string_view kPropertyFileExtension = ".bin";
constexpr Timeout kPropertyLockWait = std::chrono::seconds(60);

}  // namespace

Task::Task(const Tree& property, TaskType type)
    : id_(makeUuid()), type_(type), property_(property) {}

Task* Task::Create(const Tree& property, TaskType type) { return new Task(property, type); }

bool Task::HasStatus(Status required, Status excluded) const {
  return (status_ & required) == required && (status_ & excluded) == 0;
}

void Task::CountFailure() {
  if (numFailed_ < std::numeric_limits<std::int32_t>::max()) ++numFailed_;
}

void Task::ResetRun() {
  status_ &= kPlanned | kMarker;
  runInfo_.ClearRunTimes();
}

Path Task::GetPropertyFilePath() const {
  return getJobFolder(location_) / concat(id_, kPropertyFileExtension);
}

bool Task::CheckPropertyFilePath() const {
  if (!isPathComponent(concat(id_, kPropertyFileExtension))) {
    return fail("task id is not a file name:", id_);
  }
  return checkSubPath(location_);
}

bool Task::LoadProperty(LockType lockType) {
  if (!CheckPropertyFilePath()) return false;
  const Path file = GetPropertyFilePath();
  const std::size_t limit = MaxQueueFileBytes();
  if (loadPropertyTree(file, property_, Storage::Enciphered, {limit})) return true;
  logDebug("load task property failed,try atomic load");
  return loadPropertyTreeAtomic(file, lockType, property_, Storage::Enciphered, kPropertyLockWait,
                                {limit}) ||
         fail("load task property failed");
}

bool Task::SaveProperty(LockType lockType) const {
  return CheckPropertyFilePath() && prepareJobFolder(location_) &&
         savePropertyTreeAtomic(property_, GetPropertyFilePath(), lockType, kPropertyLockWait);
}

template <class Fields, class Self>
void Task::ListFields(Fields fields, Self& task) {
  fields("ID", task.id_);
  fields("ParentID", task.parentId_);
  fields("Name", task.name_);
  fields("Type", task.type_);
  fields("ProjectLocation", task.location_);
  fields("RunInfo", task.runInfo_);
  fields("Percent", task.percent_);
  fields("WorkLoad", task.workLoad_);
  fields("Status", task.status_);
  fields("Message", task.message_);
  fields("NumFailed", task.numFailed_);
  fields("LogFileName", task.logFileName_);
}

bool readTree(const Tree& node, Task& task) {
  task.type_ = TaskType::None;
  Task::ListFields(FieldReader(node), task);
  std::vector<std::string> dependencies;
  FieldReader(node).List("Dependencies", "Dependency", dependencies);
  task.dependencies_ = TaskIds(dependencies.begin(), dependencies.end());
  return true;
}

void writeTree(Tree& node, const Task& task) {
  Task::ListFields(FieldWriter(node), task);
  for (const std::string& id : task.dependencies_) {
    writePtreeValue(node, "Dependencies.Dependency", id);
  }
}

}  // namespace quiltmere::job
