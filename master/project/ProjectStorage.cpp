#include <map>
#include <sstream>

#include "core/geodesy/SpatialReferenceTree.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/Host.h"
#include "foundation/storage/LanguageTools.h"
#include "foundation/storage/TreeFile.h"
#include "foundation/text/Log.h"
#include "foundation/text/TreeFields.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Backup.h"
#include "master/project/Project.h"
#include "master/project/ProjectQueue.h"
#include "master/reconstruction/Production.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

constexpr char kRootKey[] = "Project";
constexpr char kBlockKey[] = "AeroTriangulation";
constexpr char kFolderKey[] = "Folder";
constexpr char kDocumentVersion[] = "1.0";
constexpr char kDocumentExtension[] = ".prj";
constexpr wchar_t kLockFailedText[] = L"Lock Project File Failed";
constexpr wchar_t kWriteFailedText[] = L"Write Project File Failed";
constexpr wchar_t kCopyFailedText[] = L"Copy Project Data Failed";
/// Beside the project's document while a save replaces its files.
constexpr char kJournalSuffix[] = ".commit";

template <class Fields, class Entry>
void listEntryFields(Fields&& fields, Entry& entry) {
  fields("ID", entry.id);
  fields("Name", entry.name);
  fields("Alias", entry.alias);
  fields("GUID", entry.guid);
  fields("IsPhotoGroupOnly", entry.isPhotoGroupOnly);
  fields("JobId", entry.jobId);
  fields("Completed", entry.completed);
  fields("NeedLoad", entry.needLoad);
}

AeroTriangulation::Entry readEntry(const Tree& node) {
  AeroTriangulation::Entry entry;
  listEntryFields(FieldReader(node), entry);
  // Trimmed, a name with blanks at its ends would lead to the files of another block.
  if (const Tree* name = findChild(node, "Name")) entry.name = utf8ToWide(name->data());
  if (const Tree* folder = findChild(node, kFolderKey)) entry.folder = utf8ToWide(folder->data());
  return entry;
}

std::wstring alreadyOpenMessage(const Path& file) {
  std::wstring message = translate(L"工程已经被打开");
  if (const auto holder = ProjectLock::ReadHolder(file)) {
    message += L"," + translate(L"操作机器的计算机名 用户名是") + L":" + *holder;
  }
  return message;
}

void keepBackup(const Path& file) {
  if (!pathExists(file)) return;
  logDebug("renaming project file to bak file");
  if (!copyOver(file, backupOf(file))) logDebug("renaming project file failed", file.parent_path());
}

/// Whether `path` is `folder` or lies below it; both absolute and normal.
bool liesWithin(const Path& path, const Path& folder) {
  auto step = path.begin();
  for (const Path& element : folder) {
    if (step == path.end() || *step != element) return false;
    ++step;
  }
  return true;
}

/// Whether an entry read from a project document names neither a block nor a folder that an
/// earlier one holds. Two entries in one folder would share, and remove, each other's files.
bool isNewEntry(const AeroTriangulation::Entry& entry,
                const std::vector<RefPtr<AeroTriangulation>>& earlier) {
  const std::wstring& folder = entry.folder.empty() ? entry.name : entry.folder;
  for (const auto& block : earlier) {
    if (namesAlike(block->GetName(), entry.name)) {
      return fail("the project names the AT ", entry.name, " twice; the second is left out");
    }
    if (namesAlike(block->GetFolderName(), folder)) {
      return fail("the AT ", entry.name, " is left out: its folder ", folder, " is that of the AT ",
                  block->GetName());
    }
  }
  return true;
}

}  // namespace

bool readTree(const Tree& node, Project& project) {
  FieldReader fields(node);
  fields("ID", project.id_);
  fields("Name", project.name_);
  fields("Description", project.description_);
  fields("GUID", project.guid_);
  std::string definition;
  fields("SRS", definition);
  if (!definition.empty()) project.SetSpatialReference(definition);
  if (project.projectDir_.empty()) fields("ProjectDir", project.projectDir_);
  fields("JobDir", project.jobDir_);
  if (std::wstring lockType; readTreeValue(node, "JobLockType", lockType)) {
    project.jobLockType_ = lockTypeFromString(lockType);
  }
  fields("UniquePhotoId", project.uniquePhotoId_);
  for (const auto& [key, child] : node) {
    if (key != kBlockKey) continue;
    const AeroTriangulation::Entry entry = readEntry(child);
    if (!isNewEntry(entry, project.blocks_)) continue;
    project.blocks_.emplace_back(AeroTriangulation::Create(entry, &project));
  }
  fields("PointClouds", *project.pointClouds_);
  fields("SpatialReferences", *core::SpatialReferenceManager::Instance());
  return true;
}

void writeTree(Tree& node, const Project& project) {
  FieldWriter fields(node);
  fields("Version", kDocumentVersion);
  fields("ID", project.id_);
  fields("Name", project.name_);
  fields("Description", project.description_);
  fields("GUID", project.guid_);
  fields("SRS", project.spatialReference_ ? project.spatialReference_->GetWKT() : std::string());
  fields("ProjectDir", project.projectDir_);
  fields("JobDir", project.jobDir_);
  fields("JobLockType", lockTypeToString(project.jobLockType_));
  fields("UniquePhotoId", project.uniquePhotoId_);
  for (const auto& block : project.blocks_) {
    const AeroTriangulation::Entry entry = block->GetEntry();
    Tree& child = addChild(node, kBlockKey);
    listEntryFields(FieldWriter(child), entry);
    // Only a block whose name has changed since it was made stores its folders' name.
    if (!entry.folder.empty()) addTreeValue(child, kFolderKey, entry.folder);
  }
  fields("PointClouds", *project.pointClouds_);
  fields("SpatialReferences", *core::SpatialReferenceManager::Instance());
}

Path Project::GetProjectFilePath() const {
  return projectDir_.empty() ? Path() : projectDir_ / toPath(name_ + L".prj");
}

Path Project::GetInfoPath() const { return ProjectLock::GetNotePath(projectDir_); }

void Project::SetProjectDir(const Path& folder) {
  const bool moves = folder != projectDir_ && !isSameFile(folder, projectDir_);
  // Only a folder that this project has been opened or saved in holds its data.
  if (moves && dataSource_.empty() && lock_.HoldsFileIn(projectDir_)) {
    dataSource_ = projectDir_;
  } else if (moves && (folder == dataSource_ || isSameFile(folder, dataSource_))) {
    dataSource_.clear();
  }
  // What is not read now would be looked for in the new folder before the save has copied it. A
  // block that is never read, or cannot be, goes along as its files; the save reports the latter.
  if (moves) {
    for (const auto& block : blocks_) {
      if (block->Load().Succeeded() && block->IsLoaded()) block->LoadResultCalibration();
    }
  }
  projectDir_ = folder;
}

ResultInfo Project::Load(const Path& file, std::wstring& message) {
  Close();
  ResultInfo result = Open(file, message);
  // Left with its name and folder, this empty project could be saved over the real one.
  if (!result.Succeeded()) Close();
  // The documents of a survey passed through trees of millions of nodes.
  returnFreedMemory();
  return result;
}

void Project::Close() {
  for (const auto& block : blocks_) block->project_ = nullptr;
  blocks_.clear();
  pointClouds_ = PointClouds::Create(this);
  name_.clear();
  projectDir_.clear();
  dataSource_.clear();
  lock_.Release();
  savedOnce_ = false;
  blockIds_.Reset();
  uniquePhotoId_ = 0;
}

ResultInfo Project::Open(const Path& file, std::wstring& message) {
  if (!pathExists(file)) {
    message = translate(L"工程文件不存在");
    return {ResultInfo::kFileMissing};
  }
  if (!lock_.Acquire(file, jobLockType_, lockTimeout_)) {
    message = alreadyOpenMessage(file);
    return {ResultInfo::kLockFailed, kLockFailedText};
  }
  CompleteInterruptedSave(file);
  Tree document;
  if (!loadPropertyTree(file, document, Storage::Enciphered, ownDocument())) {
    message = translate(L"工程文件损坏");
    return {ResultInfo::kLoadFailed, L"Load Project File Failed"};
  }
  projectDir_ = (file.has_parent_path() ? file : absolutePath(file)).parent_path();
  if (!readTreeValue(document, kRootKey, *this)) {
    message = translate(L"解析工程文件失败");
    return {ResultInfo::kLoadFailed, L"Parse Project File Failed"};
  }
  // A copied file still holds the name of its original, which saving would overwrite.
  name_ = toWide(file.stem());
  lock_.WriteNote();
  UpdateUniquePhotoId();
  message.clear();
  return {};
}

ResultInfo Project::Save() {
  ProjectLock earlierHold;
  if (ResultInfo result = Relocate(earlierHold); !result.Succeeded()) {
    StayWhereItWas(earlierHold);
    return result;
  }
  // Everything is written beside its file before any file is replaced, so that a failure leaves
  // the project as it was: an import, say, whole or not at all.
  std::vector<AeroTriangulation::StagedSave> staged(blocks_.size());
  for (std::size_t index = 0; index < blocks_.size(); ++index) {
    if (ResultInfo result = blocks_[index]->Stage(staged[index]); !result.Succeeded()) {
      return result;
    }
  }
  std::optional<PartFile> document;
  if (ResultInfo result = StageDocument(document); !result.Succeeded()) return result;
  return CommitStaged(staged, *document);
}

ResultInfo Project::CommitStaged(std::vector<AeroTriangulation::StagedSave>& staged,
                                 PartFile& document) {
  // The project's document goes last, so that it never names a block before the block's own
  // document lies under that name. Killed on the way, the save is completed by the next `Load`.
  const Path journal = GetJournalPath(GetProjectFilePath());
  std::string listing;
  for (const auto& save : staged) {
    for (const Path& target : save.targets)
      listing += toUTF8(toWide(relativeToProject(target))) + '\n';
  }
  listing += toUTF8(toWide(GetProjectFilePath().filename())) + '\n';
  if (!replaceFile(journal, listing)) {
    logError("the save cannot be recorded before it replaces files:", journal);
    return {ResultInfo::kWriteFailed, kWriteFailedText};
  }
  // Only a save cut short by the end of its process is to be completed; a failed one is undone.
  const auto takeBack = [&](std::size_t committed) {
    for (std::size_t index = 0; index < committed; ++index) blocks_[index]->TakeBack(staged[index]);
    removeFile(journal);
  };
  for (std::size_t index = 0; index < blocks_.size(); ++index) {
    if (ResultInfo result = blocks_[index]->Commit(staged[index]); !result.Succeeded()) {
      takeBack(index);
      return result;
    }
  }
  if (!document.Finish()) {
    takeBack(blocks_.size());
    logDebug(kWriteFailedText);
    return {ResultInfo::kWriteFailed, kWriteFailedText};
  }
  removeFile(journal);
  savedOnce_ = true;
  return {};
}

ResultInfo Project::Relocate(ProjectLock& earlierHold) {
  std::vector<Path> outputsElsewhere;
  if (ResultInfo result = PrepareMove(outputsElsewhere); !result.Succeeded()) return result;
  if (ResultInfo result = LockForSaving(earlierHold); !result.Succeeded()) return result;
  return CarryOverData(outputsElsewhere);
}

void Project::StayWhereItWas(ProjectLock& earlierHold) {
  if (dataSource_.empty()) return;
  // Jobs, removals and the next save must all find the data where it still is.
  projectDir_ = dataSource_;
  dataSource_.clear();
  if (earlierHold.IsHeld()) lock_ = std::move(earlierHold);
}

ResultInfo Project::PrepareMove(std::vector<Path>& outputsElsewhere) {
  if (dataSource_.empty()) return {};
  std::vector<RefPtr<AeroTriangulation>> stored;
  if (!ReadEveryBlock(stored)) return {ResultInfo::kWriteFailed, kCopyFailedText};
  // Engines would go on writing into the old folder, and the jobs' status would be lost.
  std::vector<std::wstring> jobs;
  for (const auto& block : stored) {
    const std::vector<std::wstring> more = jobsOf(*block);
    jobs.insert(jobs.end(), more.begin(), more.end());
  }
  if (const auto unfinished = findUnfinishedJobs(*this, jobs); !unfinished.empty()) {
    logError("the project has jobs that are planned or running, so it cannot move from ",
             dataSource_, ": ", unfinished.front());
    return {ResultInfo::kWriteFailed, kCopyFailedText};
  }
  outputsElsewhere = OutputsElsewhere(stored);
  return {};
}

bool Project::ReadEveryBlock(std::vector<RefPtr<AeroTriangulation>>& stored) {
  const ProjectFolders source(dataSource_);
  for (const auto& block : blocks_) {
    if (block->IsLoaded()) {
      stored.push_back(block);
      continue;
    }
    // The productions that a block's document names must move along with it, also when the
    // block itself is never read.
    const Path file = source.GetBlockFile(block->GetFolderName());
    if (block->needLoad_ || (!file.empty() && !isAbsent(file))) {
      const RefPtr<AeroTriangulation> copy =
          new AeroTriangulation(block->GetName(), this, block->GetFolderName());
      if (file.empty() || !copy->LoadFromFile(file).Succeeded()) {
        logError("the project cannot move, for an AT cannot be read:", file);
        return false;
      }
      stored.push_back(copy);
    }
  }
  return true;
}

ResultInfo Project::CarryOverData(const std::vector<Path>& outputsElsewhere) {
  if (dataSource_.empty()) return {};
  const Path source = absolutePath(ProjectFolders(dataSource_).GetDataDir()).lexically_normal();
  const Path target = absolutePath(GetFolders().GetDataDir()).lexically_normal();
  if (!isAbsent(source)) {
    // Copying a folder into itself would never end.
    if (liesWithin(target, source)) {
      logError("project cannot move into its own data:", target);
      return {ResultInfo::kWriteFailed, kCopyFailedText};
    }
    if (!copyDirectory(source, target, IfExists::Replace, PartFile::kCommitTimeout)) {
      logError("project data cannot be copied from ", source, " to ", target);
      return {ResultInfo::kWriteFailed, kCopyFailedText};
    }
  }
  for (const Path& folder : outputsElsewhere) {
    const Path from = dataSource_ / folder;
    if (isAbsent(from)) continue;
    if (!copyDirectory(from, projectDir_ / folder, IfExists::Replace, PartFile::kCommitTimeout)) {
      logError("production cannot be copied from ", from);
      return {ResultInfo::kWriteFailed, kCopyFailedText};
    }
  }
  if (!CarryQueue()) return {ResultInfo::kWriteFailed, kCopyFailedText};
  // Copied again, the data would replace what this save goes on to write.
  dataSource_.clear();
  for (const auto& block : blocks_) {
    if (block->IsLoaded()) block->MarkMoved();
  }
  return {};
}

bool Project::CarryQueue() {
  const Path source = absolutePath(dataSource_).lexically_normal();
  const Path queue = absolutePath(jobDir_).lexically_normal();
  if (jobDir_.empty() || !liesWithin(queue, source) || isAbsent(queue)) return true;
  // Runners may serve other projects' jobs from this queue, which must not run twice.
  std::map<std::wstring, job::Status> unfinished;
  const RefPtr<job::FileJobTaskManager> jobs = openProjectQueue(*this);
  if (!jobs || !jobs->GetJobIds(unfinished, job::kPlanned | job::kRunning) || !unfinished.empty()) {
    logWarning("the queue in the project's old folder still has jobs, so it stays there:", queue);
    return true;
  }
  const Path target = projectDir_ / queue.lexically_relative(source);
  if (!copyDirectory(queue, target, IfExists::Replace, PartFile::kCommitTimeout)) {
    logError("the project's queue cannot be copied from ", queue, " to ", target);
    return false;
  }
  jobDir_ = target;
  return true;
}

std::vector<Path> Project::OutputsElsewhere(
    const std::vector<RefPtr<AeroTriangulation>>& stored) const {
  const Path dataDir = absolutePath(GetFolders().GetDataDir()).lexically_normal();
  const Path projectDir = absolutePath(projectDir_).lexically_normal();
  std::vector<Path> folders;
  for (const auto& block : stored) {
    for (const auto& reconstruction : block->GetReconstructions()) {
      for (const auto& production : reconstruction->GetProductions()) {
        const Path output = production->GetProductionPath();
        if (output.empty()) continue;
        const Path normal = absolutePath(output).lexically_normal();
        if (liesWithin(normal, dataDir) || !liesWithin(normal, projectDir)) continue;
        folders.push_back(normal.lexically_relative(projectDir));
      }
    }
  }
  return folders;
}

ResultInfo Project::LockForSaving(ProjectLock& earlierHold) {
  if (projectDir_.empty() || !createDirectories(projectDir_)) {
    return {ResultInfo::kCreateFolderFailed, L"Create Directory Failed"};
  }
  if (!isPathComponent(name_ + L".prj")) {
    logError("project name is not a valid file name:", name_);
    return {ResultInfo::kWriteFailed, kWriteFailedText};
  }
  const Path file = GetProjectFilePath();
  if (lock_.Holds(file)) return {};
  // The lock guards the folder's data, which belongs to one project whatever its documents' names.
  if (ResultInfo result = RefuseOtherProject(); !result.Succeeded()) return result;
  const bool heldHere = lock_.HoldsFileIn(projectDir_);
  if (!lock_.Acquire(file, jobLockType_, lockTimeout_, &earlierHold)) {
    return {ResultInfo::kLockFailed, kLockFailedText};
  }
  // Another may have saved its project here before the lock was had.
  if (ResultInfo result = RefuseOtherProject(); !result.Succeeded()) {
    if (!heldHere) lock_ = std::move(earlierHold);
    return result;
  }
  savedOnce_ = false;
  return {};
}

ResultInfo Project::RefuseOtherProject() const {
  const auto other = FindOtherProject();
  if (!other) return {};
  logError("the folder holds the data of another project, which this one would replace:",
           projectDir_, " (", *other, ")");
  return {ResultInfo::kWriteFailed, L"Folder Of Another Project"};
}

std::optional<Path> Project::FindOtherProject() const {
  const auto entries = listFolder(projectDir_);
  if (!entries) return std::nullopt;
  for (const Path& entry : *entries) {
    if (entry.extension() != kDocumentExtension || !isFile(entry)) continue;
    // Another name of this project, when it was renamed or copied, shares its data; a document of
    // this project's name may still be another project's.
    // Only its GUID is wanted, so its list of blocks is passed over as it is read.
    XmlRecordReader reader;
    reader.OnRecord({kRootKey, "AeroTriangulation"}, [](Tree&) {});
    Tree document;
    const bool read = loadPropertyTree(entry, document, Storage::Enciphered, reader);
    const Tree* guid = read ? findChild(document, "Project.GUID") : nullptr;
    if (!guid || utf8ToWide(guid->data()) != guid_) return entry.filename();
  }
  return std::nullopt;
}

ResultInfo Project::StageDocument(std::optional<PartFile>& part) {
  const Path file = GetProjectFilePath();
  Tree document;
  addTreeValue(document, kRootKey, *this);
  part.emplace(file);
  if (!savePropertyTree(part->GetTempPath(), document, Storage::Enciphered)) {
    logDebug(kWriteFailedText);
    return {ResultInfo::kWriteFailed, kWriteFailedText};
  }
  if (!savedOnce_) keepBackup(file);
  return {};
}

Path Project::relativeToProject(const Path& path) const {
  return absolutePath(path).lexically_normal().lexically_relative(
      absolutePath(projectDir_).lexically_normal());
}

Path Project::GetJournalPath(const Path& file) { return withSuffix(file, kJournalSuffix); }

void Project::CompleteInterruptedSave(const Path& file) {
  // Far more than the files of any save list; the list is in a folder that others may write.
  constexpr std::size_t kMostJournalBytes = std::size_t{16} << 20;
  const Path journal = GetJournalPath(file);
  const auto listing = readFileAtMost(journal, kMostJournalBytes);
  if (!listing) return;
  logWarning("a save of the project was cut short, and is completed now:", file);
  const Path folder = file.parent_path();
  std::istringstream lines(*listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const Path stored = toPath(utf8ToWide(line));
    const Path target = folder / stored;
    // Only the project's own files take part in its save.
    if (!staysInsideFolder(stored) || !reachesWithoutLink(folder.empty() ? "." : folder, target)) {
      logError("the list of the cut save names a file outside the project:", line);
      continue;
    }
    const Path part = withSuffix(target, ".tmp");
    if (pathExists(part) && !renameFileWithRetry(part, target, PartFile::kCommitTimeout)) {
      logError("a file of the cut save cannot take its place:", target);
    }
  }
  removeFile(journal);
}

}  // namespace quiltmere::master
