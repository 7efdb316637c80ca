#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/platform/Path.h"
#include "job/Status.h"

namespace quiltmere::job {

/// A folder that holds job files. Only those of planned jobs differ by priority.
struct JobFolder {
  Status status;
  JobPriority priority;
  Path path;
};

/// The folders and file names below a queue's root.
class QueueLayout {
 public:
  using Translator = std::function<std::wstring(const std::wstring&)>;

  QueueLayout() = default;
  /// The folders are named in the language of `translate`. Nothing is touched on disk.
  QueueLayout(const Path& root, const Translator& translate);

  /// Makes the folders that are missing, and refuses a queue where one of them is a link.
  bool CreateFolders() const;
  /// Whether the folder lies below the root without passing through a link: anyone who may write
  /// the queue could otherwise send its job files and locks anywhere.
  bool IsOwnFolder(const Path& folder) const;
  bool HasJobFolders() const;

  /// In the order of the status bits, and the planned ones from low to high priority.
  const std::vector<JobFolder>& GetJobFolders() const { return jobFolders_; }
  /// The folder for jobs of this status: that of completed jobs when it has none of its own. The
  /// one for planned jobs holds the priorities' folders.
  Path StatusFolderPath(Status status) const;
  /// The folder for planned jobs of this priority; none for an unknown priority.
  std::optional<Path> PriorityFolderPath(JobPriority priority) const;
  /// The file that a runner keeps fresh to show that it is alive.
  Path MachineFilePath(const std::string& machineId, const std::string& host,
                       std::int32_t port) const;

  /// The first folder of the mask's statuses that holds the job's file, or null. A folder that has
  /// become a link holds none.
  const JobFolder* Locate(const std::wstring& jobId, Status mask) const;
  /// As `Locate`; on a miss it logs where else the job lies.
  const JobFolder* FindJobFile(const std::wstring& jobId, Status mask) const;

 private:
  Path root_;
  Path planFolder_;
  Path nodesFolder_;
  std::vector<JobFolder> jobFolders_;
};

/// The names in a folder that have the extension of job files, in no order; none when the folder
/// cannot be listed.
std::optional<std::vector<std::string>> listJobFileNames(const Path& folder);

}  // namespace quiltmere::job
