#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "General/Common/Referenced.h"
#include "foundation/storage/SemaphoreFile.h"
#include "job/ProjectLocation.h"
#include "job/RunInfo.h"
#include "job/Status.h"
#include "job/TaskIds.h"

namespace quiltmere::job {

/// One piece of work for one engine. Its record is part of its job's file; its properties, which
/// tell the engine what to do, have a file of their own in the project.
class Task : public Referenced {
 public:
  /// A planned task with a random ID.
  static Task* Create(const Tree& property = {}, TaskType type = TaskType::None);

  const std::string& GetID() const { return id_; }
  TaskType GetType() const { return type_; }

  /// The task under which this one was added, a reserved ID, or empty.
  const std::string& GetParentID() const { return parentId_; }
  void SetParentID(std::string id) { parentId_ = std::move(id); }
  /// Whether it was added under another task, rather than submitted with its job.
  bool HasRegularParent() const { return !parentId_.empty() && isRegularTaskId(parentId_); }
  /// The tasks that must be completed before this one is ready.
  const TaskIds& GetDependencies() const { return dependencies_; }

  const std::wstring& GetName() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }
  /// What the job's feedback says when the task starts or, for a marker, completes.
  const std::wstring& GetMessage() const { return message_; }
  void SetMessage(std::wstring message) { message_ = std::move(message); }
  const boost::optional<std::wstring>& GetLogFileName() const { return logFileName_; }
  void SetLogFileName(std::wstring name) { logFileName_ = std::move(name); }

  /// From 0 to 100.
  float GetPercent() const { return percent_; }
  /// The share of its job's 100 percent that the task stands for.
  float GetWorkLoad() const { return workLoad_; }
  void SetWorkLoad(float workLoad) { workLoad_ = workLoad; }

  Status GetStatus() const { return status_; }
  void SetStatus(Status status) { status_ = status; }
  /// Whether the status has all bits of `required` and none of `excluded`.
  bool HasStatus(Status required, Status excluded = kNoStatus) const;

  std::int32_t GetNumFailed() const { return numFailed_; }
  void CountFailure();

  const RunInfo& GetRunInfo() const { return runInfo_; }
  RunInfo& GetRunInfo() { return runInfo_; }
  /// Forgets that the task was ever ready or run.
  void ResetRun();

  const ProjectLocation& GetProjectLocation() const { return location_; }
  void SetProjectLocation(ProjectLocation location) { location_ = std::move(location); }

  /// Empty in a task that was read from a job file, until `LoadProperty`.
  const Tree& GetProperty() const { return property_; }
  Path GetPropertyFilePath() const;
  /// Whether the ID and sub-path keep that file inside the job folder. Logs when they do not.
  bool CheckPropertyFilePath() const;
  bool LoadProperty(LockType lockType);
  bool SaveProperty(LockType lockType) const;

  friend bool readTree(const Tree& node, Task& task);
  friend void writeTree(Tree& node, const Task& task);

 private:
  // Progress and the edges between tasks change only through the job, which keeps them consistent.
  friend class Job;

  Task(const Tree& property, TaskType type);

  template <class Fields, class Self>
  static void ListFields(Fields fields, Self& task);

  std::string id_;
  std::string parentId_;
  TaskType type_;
  std::wstring name_;
  float percent_ = 0;
  float workLoad_ = 0;
  ProjectLocation location_;
  Tree property_;
  std::int32_t numFailed_ = 0;
  TaskIds dependencies_;
  /// These two are derived by `Job::BuildTaskGraph`.
  TaskIds dependents_;
  TaskIds children_;
  std::wstring message_;
  RunInfo runInfo_;
  boost::optional<std::wstring> logFileName_;
  Status status_ = kPlanned;
};

}  // namespace quiltmere::job
