#pragma once

#include <optional>
#include <string>
#include <vector>

#include "General/Common/RefPtr.h"
#include "foundation/ResultInfo.h"
#include "foundation/text/TreeValues.h"
#include "master/KernelBase.h"
#include "master/NamedLists.h"
#include "master/OwnerPtr.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/ProjectFolders.h"
#include "master/project/ProjectLock.h"

namespace quiltmere::core {
class SpatialReference;
}

namespace quiltmere::master {

class PhotoGroups;
class PointClouds;

/// The root of the model: the blocks and point clouds of one project folder. From a successful
/// `Load` or `Save` until it is destroyed, a project keeps everyone else out of its file.
///
/// A project and all that it owns belong to one thread at a time.
class Project : public KernelBaseRef, public Owner {
 public:
  /// A project without name or folder, whose only block is the hidden one.
  static Project* Create();
  ~Project() override;

  KernelType GetKernelType() const override { return KernelType::Project; }

  /// Opens a ".prj" file, whose stem and folder become the project's name and folder. Blocks read
  /// their own documents on first use. After a failure `message` tells the user why, and the
  /// project has no blocks, lock, name or folder.
  ResultInfo Load(const Path& file, std::wstring& message);
  /// Writes the project's document and every block that has changed. The document that the first
  /// save replaces is kept as ".bak".
  ResultInfo Save();
  /// How long `Load` and `Save` wait for a project that is open elsewhere.
  void SetLockTimeout(Timeout timeout) { lockTimeout_ = timeout; }

  const Path& GetProjectDir() const { return projectDir_; }
  /// The next `Save` copies the project's data from the old folder, with the productions and the
  /// queue that lie in it, and then writes the project and its blocks there. It leaves the old
  /// folder alone, and fails, with an ERROR line, when something cannot be read or copied, when the
  /// new folder holds another project, or while a job of the project is planned or running. After
  /// such a failure the project is back in the old folder, as before this call.
  void SetProjectDir(const Path& folder);
  ProjectFolders GetFolders() const { return ProjectFolders(projectDir_); }
  /// Empty while the project has no folder.
  Path GetProjectFilePath() const;
  /// The note that tells others who has the project open.
  Path GetInfoPath() const;

  /// The root of the job queue.
  const Path& GetJobDir() const { return jobDir_; }
  void SetJobDir(const Path& folder) { jobDir_ = folder; }
  /// Serves the queue and the project's own lock.
  LockType GetJobLockType() const { return jobLockType_; }
  void SetJobLockType(LockType type) { jobLockType_ = type; }

  /// Null when the project has none.
  core::SpatialReference* GetSpatialReference() const { return spatialReference_.get(); }
  /// A definition that is empty or invalid leaves the project without one.
  void SetSpatialReference(const std::string& definition);

  PointClouds* GetPointClouds() const { return pointClouds_.get(); }

  /// The project's own photo groups, which the hidden block holds.
  PhotoGroups* GetPhotoGroups();
  /// The hidden block; it is made when there is none.
  AeroTriangulation* GetPhotoGroupsAT();

  /// All blocks in order of creation, the hidden one included.
  const std::vector<RefPtr<AeroTriangulation>>& GetATs() const { return blocks_; }
  /// The ordinary block of that name, or null.
  AeroTriangulation* GetAT(const std::wstring& name) const;
  /// The block of that name, be it the hidden one, or null.
  AeroTriangulation* FindAT(const std::wstring& name) const;
  /// Whether a block could be listed under this name, or `renamed` take it; when not, an ERROR line
  /// says why. A name is taken by one that differs from it only in case.
  bool AcceptsATName(const std::wstring& name, const AeroTriangulation* renamed = nullptr) const;
  /// The name for a new block's folders: `name` unless a block holds such folders, in any case, or
  /// files lie in them; empty when no such name can be had.
  std::wstring FindFreeFolder(const std::wstring& name) const;

  /// Lists a new block with copies of the project's point clouds and photo groups: all groups, or
  /// those of the photo block named. Null when the name is refused or the groups cannot be had.
  AeroTriangulation* CreateAT(const std::wstring& name,
                              const std::optional<std::wstring>& photoBlock = std::nullopt);
  /// Lists a clone of the named block (see `AeroTriangulation::Clone`), or gives null.
  AeroTriangulation* CloneAT(const std::wstring& name);
  /// Lists a block that was made for this project, under the next ID. False when its name is
  /// refused.
  bool AddAT(AeroTriangulation* block);
  /// Removes an ordinary block and its folders. The block loses its owner.
  bool RemoveAT(const std::wstring& name);
  int NextATId();

  /// The ID that the next photo gets.
  int GetUniquePhotoId() const { return uniquePhotoId_; }
  /// Hands out that ID and advances it.
  int NewUniquePhotoId();
  /// Makes sure that no ID of these photos is handed out again.
  void ReservePhotoIds(const PhotoGroups& groups);

 private:
  friend bool readTree(const Tree& node, Project& project);
  friend void writeTree(Tree& node, const Project& project);

  Project();

  void Close();
  ResultInfo Open(const Path& file, std::wstring& message);
  /// Before a save that moves the project: every block must be read, and none may have jobs that
  /// are planned or running. Gives the output folders that the move must carry besides the data.
  ResultInfo PrepareMove(std::vector<Path>& outputsElsewhere);
  /// The blocks' content, loaded or, for those never read, as their documents in the old folder
  /// hold it. False, with an ERROR line, when a block cannot be read.
  bool ReadEveryBlock(std::vector<RefPtr<AeroTriangulation>>& stored);
  /// The document of another project beside this one's, whose data this project would replace.
  std::optional<Path> FindOtherProject() const;
  /// Moves the data when the folder has changed, and takes the lock of the file to be written.
  /// The hold of an earlier folder passes into `earlierHold`.
  ResultInfo Relocate(ProjectLock& earlierHold);
  /// After a refused move: the project is where it was, with its lock.
  void StayWhereItWas(ProjectLock& earlierHold);
  ResultInfo LockForSaving(ProjectLock& earlierHold);
  /// Fails, with an ERROR line, when the folder holds another project's document.
  ResultInfo RefuseOtherProject() const;
  ResultInfo CarryOverData(const std::vector<Path>& outputsElsewhere);
  /// A queue that lies in the old folder moves along when no job waits or runs in it, so that the
  /// old folder may go. False, with an ERROR line, when it cannot be copied.
  bool CarryQueue();
  /// The folders, relative to the project's, of the outputs that do not lie with its data.
  std::vector<Path> OutputsElsewhere(const std::vector<RefPtr<AeroTriangulation>>& stored) const;
  /// Writes the document beside its file.
  ResultInfo StageDocument(std::optional<PartFile>& part);
  /// Puts every staged file in place, the document last.
  ResultInfo CommitStaged(std::vector<AeroTriangulation::StagedSave>& staged, PartFile& document);
  Path relativeToProject(const Path& path) const;
  /// Lists the files of a save while it puts them in place.
  static Path GetJournalPath(const Path& file);
  /// Puts in place the files of a save that its process did not live to finish.
  static void CompleteInterruptedSave(const Path& file);
  void UpdateUniquePhotoId();
  AeroTriangulation* FindPhotoGroupsAT() const;
  bool InitATPhotoGroups(AeroTriangulation& block, const std::optional<std::wstring>& photoBlock);

  RefPtr<core::SpatialReference> spatialReference_;
  Path projectDir_;
  /// The folder whose data the next save copies into `projectDir_`; empty when there is none.
  Path dataSource_;
  Path jobDir_;
  LockType jobLockType_ = LockType::FileLock;
  std::vector<RefPtr<AeroTriangulation>> blocks_;
  RefPtr<PointClouds> pointClouds_;
  ProjectLock lock_;
  Timeout lockTimeout_ = ProjectLock::kDefaultTimeout;
  /// The file that the lock guards has been written by this object.
  bool savedOnce_ = false;
  IdCounter blockIds_;
  int uniquePhotoId_ = 0;
};

/// The content of the "Project" element.
bool readTree(const Tree& node, Project& project);
void writeTree(Tree& node, const Project& project);

}  // namespace quiltmere::master
