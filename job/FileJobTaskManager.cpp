#include "job/FileJobTaskManager.h"

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/LanguageTools.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "job/JobId.h"
#include "job/QueueSettings.h"

namespace quiltmere::job {

FileJobTaskManager* FileJobTaskManager::Create(const Connection* connection,
                                               const QueueTiming& timing) {
  RefPtr<FileJobTaskManager> manager = new FileJobTaskManager(timing);
  return manager->Init(connection) ? manager.release() : nullptr;
}

FileJobTaskManager* FileJobTaskManager::Clone() const { return new FileJobTaskManager(*this); }

bool FileJobTaskManager::Init(const Connection* connection) {
  const auto folder = connection ? connection->GetProperty(Connection::kJobQueueDir) : std::nullopt;
  const Path root = folder ? toPath(*folder) : DefaultQueueRoot();
  if (root.empty()) return fail("job queue folder is empty");

  lockType_ = ReadQueueLockType(root, timing_.settingsLockWait);
  if (const auto name = folder ? connection->GetProperty(Connection::kLockType) : std::nullopt) {
    const LockType wanted = lockTypeFromString(*name);
    if (wanted != lockType_ && !ChangeQueueLockType(root, wanted, timing_.settingsLockWait)) {
      return false;
    }
    lockType_ = wanted;
  }

  layout_ = QueueLayout(root, translate);
  if (!layout_.CreateFolders()) return false;
  logDebug("Job Queue Lock Type:", lockTypeToString(lockType_));
  return true;
}

RefPtr<Job> FileJobTaskManager::LoadJob(const std::wstring& jobId, Status mask,
                                        JobFileState* state) const {
  // While we wait for its lock a job may move, and is then followed to its new folder.
  constexpr int kMostMoves = 8;
  for (int moves = 0;; ++moves) {
    const JobFolder* folder = layout_.FindJobFile(jobId, mask);
    if (!folder) {
      logWarning("Find Job Failed:", jobId, ",status mask:", mask);
      return nullptr;
    }
    const Path file = folder->path / jobFileName(jobId);
    RefPtr<Job> job = Job::Create();
    const JobFileState opened = job->Open(file, lockType_, /*warn=*/true, kJobFileWait);
    if (state) *state = opened;
    if (opened == JobFileState::Loaded) return job;
    if (moves == kMostMoves || pathExists(file)) {
      logWarning("Load Job Failed", file);
      return nullptr;
    }
  }
}

Job* FileJobTaskManager::GetJob(const std::wstring& jobId, Status mask, JobFileState* state) {
  RefPtr<Job> job = LoadJob(jobId, mask, state);
  if (!job) return nullptr;
  if (!LoadJobFeedback(*job)) {
    logError("Get Job feedback failed:", job->GetJobFilePath());
    return nullptr;
  }
  job->SetPort(ownPort_);
  return job.release();
}

ProjectLocation FileJobTaskManager::GetJobLocation(const std::wstring& jobId,
                                                   bool loadWhenMissing) {
  if (const auto known = locations_.find(jobId); known != locations_.end()) return known->second;
  if (!loadWhenMissing) return {};
  // A job's location never changes, so it is read without waiting for a lock that a runner, or a
  // process that hangs, may hold. The file may move to another folder meanwhile.
  constexpr int kTries = 2;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const JobFolder* folder = layout_.FindJobFile(jobId, kAnyStatus);
    if (!folder) break;
    const RefPtr<Job> job = Job::Create();
    const JobFileState state = job->Read(folder->path / jobFileName(jobId), /*warn=*/true);
    if (state == JobFileState::Loaded) return locations_[jobId] = job->GetProjectLocation();
    if (state != JobFileState::Missing) break;
  }
  logDebug("return empty location");
  return {};
}

bool FileJobTaskManager::GetJobIds(std::map<std::wstring, Status>& ids, Status mask) const {
  ids.clear();
  for (const JobFolder& folder : layout_.GetJobFolders()) {
    if (!(folder.status & mask)) continue;
    if (!layout_.IsOwnFolder(folder.path)) return fail("queue folder is a link:", folder.path);
    const auto names = listJobFileNames(folder.path);
    if (!names) return false;
    for (const std::string& name : *names) {
      if (isFile(folder.path / name)) ids[toWide(Path(name).stem())] = folder.status;
    }
  }
  return true;
}

bool FileJobTaskManager::SaveJob(const Job& job) {
  if (job.GetProjectLocation().path.empty()) return failWithWarning("job location is empty");
  locations_[job.GetID()] = job.GetProjectLocation();
  // The job file and its feedback change together or not at all: a status that could not be
  // saved is never shown, and a job never moves to a folder that its feedback does not name. So the
  // new file waits beside the old one until the feedback is written.
  PartFile part(job.GetJobFilePath());
  if (!job.SaveTo(part.GetTempPath())) {
    return failWithWarning("Save job Failed:", job.GetJobFilePath());
  }
  if (!SaveJobFeedback(job.GetID(), job.GetFeedback())) {
    return failWithWarning("Save feedback Failed");
  }
  return part.Finish(kJobFileWait) || failWithWarning("Save job Failed:", job.GetJobFilePath());
}

bool FileJobTaskManager::MoveJob(Job& job) const {
  if (job.GetProjectLocation().path.empty()) {
    return failWithWarning("[MoveJob] job location is empty");
  }
  Path folder = layout_.StatusFolderPath(job.GetStatus());
  if (job.GetStatus() == kPlanned) {
    // A file may hold any priority, and runners look only in the folders of the known ones.
    folder = layout_.PriorityFolderPath(job.GetJobPriority())
                 .value_or(*layout_.PriorityFolderPath(JobPriority::Medium));
  }
  return MoveJobTo(job, folder) || failWithWarning("move job failed");
}

bool FileJobTaskManager::MoveJobTo(Job& job, const Path& folder) const {
  if (!layout_.IsOwnFolder(folder)) return fail("queue folder is a link:", folder);
  return job.Move(folder / job.GetJobFilePath().filename(), lockType_);
}

}  // namespace quiltmere::job
