#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/storage/TreeFile.h"
#include "job/Feedback.h"
#include "job/TaskGroups.h"

namespace quiltmere::job {

/// The version of new job and feedback documents. Those of a later major version are not read.
inline constexpr char kJobVersion[] = "2.0";

/// The longest wait for a job file's lock, and for its renaming.
constexpr Timeout kJobFileWait = std::chrono::seconds(120);

enum class TaskRelation { Dependents = 0, Dependencies = 1, Children = 2 };

/// What became of an attempt to load a job from its file.
enum class JobFileState : std::uint8_t {
  Loaded,
  Missing,
  /// Another process holds the file's lock.
  Locked,
  /// The file is damaged, or names another job: no runner will ever read it.
  Unreadable,
  /// The file could not be read just now, as on a share that fails for a moment; it may be sound.
  NotRead,
  /// A later version of the queue wrote it.
  TooNew,
};

/// A set of tasks with dependencies between them, kept in one file of the queue.
///
/// A job and its tasks belong to one thread at a time. An operation on a task that the job does
/// not hold fails and changes nothing.
class Job : public Referenced {
 public:
  static Job* Create();
  ~Job() override;
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  const std::wstring& GetID() const { return id_; }
  void SetID(std::wstring id) { id_ = std::move(id); }
  const std::wstring& GetDescription() const { return description_; }
  void SetDescription(std::wstring description) { description_ = std::move(description); }
  const ProjectLocation& GetProjectLocation() const { return location_; }
  void SetProjectLocation(ProjectLocation location) { location_ = std::move(location); }
  JobPriority GetJobPriority() const { return priority_; }
  void SetJobPriority(JobPriority priority) { priority_ = priority; }
  const RunInfo& GetRunInfo() const { return runInfo_; }
  RunInfo& GetRunInfo() { return runInfo_; }
  /// The port that is recorded when the job or one of its tasks starts running.
  void SetPort(std::int32_t port) { port_ = port; }

  // The tasks and their graph (Job.cpp).

  const TaskMap& GetTasks() const { return tasks_; }
  /// Null when there is none.
  Task* GetTask(const std::string& id) const;
  bool HasTaskOrReservedId(const std::string& id) const;
  /// Stamps the task as submitted. It replaces one of the same ID.
  bool AddTask(Task* task);
  /// Asks that one task wait for another; either may be a placeholder of TaskIds.h. The request
  /// takes effect when this job is submitted, or added to another.
  bool AddDependency(const std::string& taskId, const std::string& dependsOnId);
  const std::map<std::string, TaskIds>& GetRequestedDependencies() const {
    return requestedDependencies_;
  }
  /// Makes a task wait for others of this job at once: for all of them, or on failure for none.
  bool AddDependencies(const std::string& taskId, const TaskIds& ids);
  /// Brings each task's dependents and children up to date.
  void BuildTaskGraph();
  /// Adds to `related` and `visited` the related tasks that are not in `visited` yet.
  void CollectRelatedTasks(const std::string& id, TaskIds& related, TaskIds& visited,
                           TaskRelation relation, bool recursive) const;
  /// Removes all tasks that were added under this one, directly or not.
  bool RemoveDescendants(const std::string& id);

  // Status and progress (JobProgress.cpp).

  const JobFeedbackRecord& GetFeedback() const { return feedback_; }
  JobFeedbackRecord& GetFeedback() { return feedback_; }
  Status GetStatus() const { return feedback_.status; }
  void SetStatus(Status status) { feedback_.status = status; }
  /// Groups the tasks, and finds the ready and running ones among those of `types` (empty: of any
  /// type). It finds none while a task has failed.
  void ClassifyTasks(const std::vector<TaskType>& types = {});
  /// What the last `ClassifyTasks` found.
  Status GetGroupStatus() const { return groups_.GetStatus(); }
  const TaskIds& GetReadyTaskIds() const { return readyTaskIds_; }
  /// What any `ClassifyTasks` on this object has found.
  const TaskIds& GetRunningTaskIds() const { return runningTaskIds_; }
  /// What these tasks add to the job's progress; at most 100.
  float ComputePercent(const TaskIds& ids) const;
  void UpdatePercent();
  /// Makes ready the tasks that no longer wait, completes ready markers, and derives the status.
  void Refresh(const FeedbackUpdate& update = {});
  /// Imposes a status until the next `Refresh`; `kNoStatus` keeps the present one.
  void ChangeStatus(Status status, const FeedbackUpdate& update);
  /// Adds bits to a task's status and refreshes the job; `kPlanned` alone takes the task back to
  /// before its start. `percent` is that of a completed task: 100 when it is out of range.
  bool SetTaskStatus(const std::string& taskId, Status status, float percent,
                     const FeedbackUpdate& update, bool increaseFailed);
  bool SetTaskProgress(const std::string& taskId, const FeedbackUpdate& update, float percent);
  /// Returns the job to the tasks it was submitted with, none of them run.
  void Reset();

  // The job's file (JobStorage.cpp).

  const Path& GetJobFilePath() const { return jobFilePath_; }
  void SetJobFilePath(Path path) { jobFilePath_ = std::move(path); }
  /// Reads the file into a new job, which holds the file's lock until it is moved, unlocked or
  /// destroyed. Without `warn`, a missing file is not logged.
  bool Load(const Path& path, LockType lockType, bool warn);
  /// As `Load`, waiting at most `lockWait` for the lock.
  JobFileState Open(const Path& path, LockType lockType, bool warn, Timeout lockWait);
  /// Reads the file into a new job without its lock, for what never changes, such as its location.
  /// Files are replaced whole, so it reads one version or the next.
  JobFileState Read(const Path& path, bool warn);
  /// Gives up any lock it holds for that of `path` (empty: of its own file). A lock that is not
  /// taken is not kept.
  bool Lock(LockType lockType, const Path& path = {}, Timeout wait = kJobFileWait);
  void Unlock();
  /// Replaces the job's file whole. It takes no lock, and makes no folder.
  bool Save() const;
  /// Writes the whole job into `file`, which is then to be renamed onto the job's file.
  bool SaveTo(const Path& file) const;
  /// Renames the job's file and gives up its lock; does nothing when the file is there already.
  bool Move(const Path& target, LockType lockType);

  // The form of that file: "zip", then the compressed document (JobFileFormat.cpp).

  /// Also reads the older form, a document without the magic and compression. `notRead` tells a
  /// file whose bytes could not be read from one that was read and is damaged.
  static bool LoadZippedPropertyTree(const Path& path, Tree& tree, Storage storage,
                                     bool* notRead = nullptr);
  /// Reads under a shared lock, for a caller that does not hold the file's lock.
  static bool LoadZippedPropertyTreeAtomic(const Path& path, LockType lockType, Tree& tree,
                                           Storage storage, Timeout timeout);
  static bool SaveZippedPropertyTree(const Path& path, const Tree& tree, Storage storage);
  /// The content of such a file around a gzip stream of the document's text; none when the stream
  /// is empty, too long, or cannot be enciphered.
  static std::optional<std::string> ZippedFileAround(std::string_view gzip, Storage storage);
  static bool SaveZippedPropertyTreeByPartFile(const Tree& tree, const Path& path, Storage storage);

  /// Refuses a document that is too new, or whose IDs or sub-paths lead out of their folders.
  friend bool readTree(const Tree& node, Job& job);
  friend void writeTree(Tree& node, const Job& job);

 private:
  Job() = default;

  template <class Fields, class Self>
  static void ListFields(Fields fields, Self& job);

  Tree Document() const;
  void RemoveTasks(const TaskIds& ids);
  /// Makes ready the planned tasks that no longer wait, and completes the markers among them, which
  /// may free further tasks. Returns whether a marker completed.
  bool ReleaseWaitingTasks();
  void EnterStatus(Status status);
  bool IsLocked() const { return fileLock_ && fileLock_->IsLocked(); }

  std::string version_ = kJobVersion;
  TaskMap tasks_;
  std::map<std::string, TaskIds> requestedDependencies_;
  ProjectLocation location_;
  std::wstring id_;
  std::wstring description_;
  Path jobFilePath_;
  RefPtr<SemaphoreFile> fileLock_;
  bool graphDirty_ = false;
  RunInfo runInfo_;
  TaskGroups groups_;
  TaskIds readyTaskIds_;
  TaskIds runningTaskIds_;
  JobFeedbackRecord feedback_;
  JobPriority priority_ = JobPriority::Medium;
  std::int32_t port_ = kDefaultRunnerPort;
};

}  // namespace quiltmere::job
