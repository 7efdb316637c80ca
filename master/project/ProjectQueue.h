#pragma once

#include <string>
#include <vector>

#include "General/Common/RefPtr.h"
#include "job/FileJobTaskManager.h"

namespace quiltmere::master {

class AeroTriangulation;
class Project;
class Reconstruction;

enum class QueueLockChoice : std::uint8_t {
  /// The queue keeps the kind of lock that it names.
  Stored,
  /// The queue takes the project's kind of lock from now on.
  Project,
};

/// Opens the queue that the project's jobs go to: its job folder, or the user's default queue
/// when it has none. Null when the queue cannot be opened, which the queue has logged.
RefPtr<job::FileJobTaskManager> openProjectQueue(const Project& project,
                                                 QueueLockChoice lock = QueueLockChoice::Stored);

/// The jobs that the block's AT and its reconstructions' tiles were given, with those of every
/// production.
std::vector<std::wstring> jobsOf(const AeroTriangulation& block);
std::vector<std::wstring> jobsOf(const Reconstruction& reconstruction);

/// Those of the jobs that the project's queue holds as planned or running. None when the queue
/// cannot be opened, which the queue has logged; it is not opened for no jobs.
std::vector<std::wstring> findUnfinishedJobs(const Project& project,
                                             const std::vector<std::wstring>& jobs);
/// Whether an engine may still be at work on the job and write into the folders it was given: the
/// job is planned or running, or was cancelled, which an engine that had begun it notices only
/// when it is done. False when the queue cannot be opened, which the queue has logged.
bool mayStillBeWorkedOn(const Project& project, const std::wstring& job);
/// Cancels those of the jobs that are planned or running, so that no engine works for an object
/// that is gone, unless they work for another project. A job that cannot be cancelled gets an
/// ERROR line.
void cancelUnfinishedJobs(const Project& project, const std::vector<std::wstring>& jobs);

}  // namespace quiltmere::master
