#include "job/QueueLayout.h"

#include <algorithm>

#include "foundation/platform/FileSystem.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/LanguageTools.h"
#include "foundation/text/Log.h"
#include "job/JobId.h"

namespace quiltmere::job {
namespace {

constexpr wchar_t kPlanKey[] = L"计划";
constexpr wchar_t kNodesKey[] = L"节点机";
constexpr std::pair<JobPriority, const wchar_t*> kPriorityKeys[] = {
    {JobPriority::Low, L"低"}, {JobPriority::Medium, L"中"}, {JobPriority::High, L"高"}};
constexpr std::pair<Status, const wchar_t*> kOtherStatusKeys[] = {
    {kRunning, L"运行"}, {kCancelled, L"取消"}, {kCompleted, L"完成"}, {kFailed, L"失败"}};

}  // namespace

QueueLayout::QueueLayout(const Path& root, const Translator& translate) : root_(root) {
  // Untranslated keys all give one text, which would put the jobs of every status into one folder.
  const auto folderName = [&](const std::wstring& key) {
    const std::wstring name = translate(key);
    return toPath(name == LanguageTools::kMissing || name.empty() ? key : name);
  };
  planFolder_ = root / folderName(kPlanKey);
  nodesFolder_ = root / folderName(kNodesKey);
  for (const auto& [priority, key] : kPriorityKeys) {
    jobFolders_.push_back({kPlanned, priority, planFolder_ / folderName(key)});
  }
  for (const auto& [status, key] : kOtherStatusKeys) {
    jobFolders_.push_back({status, JobPriority::Medium, root / folderName(key)});
  }
}

bool QueueLayout::CreateFolders() const {
  std::vector<Path> folders = {nodesFolder_ / "CPUMask", nodesFolder_ / "GPUMask"};
  for (const JobFolder& folder : jobFolders_) folders.push_back(folder.path);
  return createDirectories(root_) && std::all_of(folders.begin(), folders.end(), [&](auto& folder) {
           // Nothing is made through a link, either.
           const auto own = [&] {
             return IsOwnFolder(folder) || fail("queue folder is a link:", folder);
           };
           return own() && createDirectories(folder) && own();
         });
}

bool QueueLayout::IsOwnFolder(const Path& folder) const {
  return reachesWithoutLink(root_, folder);
}

bool QueueLayout::HasJobFolders() const {
  return std::all_of(jobFolders_.begin(), jobFolders_.end(),
                     [](const JobFolder& folder) { return pathExists(folder.path); });
}

Path QueueLayout::StatusFolderPath(Status status) const {
  if (status == kPlanned) return planFolder_;
  Path completed;
  for (const JobFolder& folder : jobFolders_) {
    if (folder.status == status) return folder.path;
    if (folder.status == kCompleted) completed = folder.path;
  }
  return completed;
}

std::optional<Path> QueueLayout::PriorityFolderPath(JobPriority priority) const {
  for (const JobFolder& folder : jobFolders_) {
    if (folder.status == kPlanned && folder.priority == priority) return folder.path;
  }
  return std::nullopt;
}

Path QueueLayout::MachineFilePath(const std::string& machineId, const std::string& host,
                                  std::int32_t port) const {
  return toForwardSlashes(nodesFolder_ / concat(machineId, '-', host, '_', port, ".bin"));
}

const JobFolder* QueueLayout::Locate(const std::wstring& jobId, Status mask) const {
  // A job that moves to an earlier folder during one search is in none when it is looked at.
  constexpr int kSearches = 2;
  const std::string name = jobFileName(jobId);
  for (int search = 0; search < kSearches; ++search) {
    for (const JobFolder& folder : jobFolders_) {
      if ((folder.status & mask) && pathExists(folder.path / name) && IsOwnFolder(folder.path)) {
        return &folder;
      }
    }
  }
  return nullptr;
}

const JobFolder* QueueLayout::FindJobFile(const std::wstring& jobId, Status mask) const {
  if (!checkJobId(jobId)) return nullptr;
  if (const JobFolder* folder = Locate(jobId, mask)) return folder;
  for (const Status elsewhere : {kPlanned, kAnyStatus & ~kPlanned}) {
    if (const JobFolder* folder = Locate(jobId, elsewhere)) {
      logWarning("Job is find at this location:", folder->path / jobFileName(jobId));
    }
  }
  return nullptr;
}

std::optional<std::vector<std::string>> listJobFileNames(const Path& folder) {
  auto names = listNames(folder);
  if (names) {
    const auto isOther = [](const std::string& name) { return !endsWith(name, kJobFileExtension); };
    names->erase(std::remove_if(names->begin(), names->end(), isOther), names->end());
  }
  return names;
}

}  // namespace quiltmere::job
