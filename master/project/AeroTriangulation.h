#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/PositioningType.h>

#include "General/Common/RefPtr.h"
#include "core/camera/CalibrationPoint.h"
#include "foundation/ResultInfo.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/TreeTime.h"
#include "foundation/text/XmlStream.h"
#include "master/KernelBase.h"
#include "master/OwnerPtr.h"
#include "master/project/ATConfig.h"
#include "master/project/ProjectFolders.h"

namespace quiltmere::core {
class Calibration;
}

namespace quiltmere::master {

class ATOptions;
class ControlPoint;
class ControlPoints;
class PhotoGroups;
class PointClouds;
class Project;
class Reconstruction;
class TiePoints;
struct BlockRecords;

using quiltmereSDK::PositioningType;

/// Whether photo groups without a focal length are left out of a calibration.
enum class FocalLengthRule { GuessWhenMissing, Required };
/// `None` leaves the tracks out, for a caller that reads the block's own; `Unread` leaves them
/// unread too, for one that takes them with `ForEachTrackBatch`.
enum class TrackSelection { All, OnlyFlagged, None, Unread };

/// An AT block: photos, points, options and point clouds that are adjusted together, with the state
/// and result of the job that adjusts them.
///
/// **Loading.** A stored block reads its document when any of its content is first read or changed;
/// only what the project lists of it (`Entry`) is known before. When the document cannot be read
/// the getters show an empty block, and a change to it makes `Save` fail.
///
/// **Saving.** `Save` compares the document it would write with the one last read or written. So
/// whatever a child writes into the document is saved, and its setters need not tell the block. An
/// unchanged block is not rewritten, since caches go by the time of its file. For this to hold a
/// child's writer must give the same tree for the same state.
class AeroTriangulation : public KernelBaseRef, public Owner {
 public:
  /// Stored for other programs; it has no meaning here.
  enum class ATType : std::int32_t {};
  /// Pairs of photo IDs.
  using MatchPairs = std::set<std::pair<int, int>>;
  using Tracks = std::vector<core::CalibrationPoint>;

  /// What the project's document lists of a block.
  struct Entry {
    int id = 0;
    std::wstring name;
    std::wstring alias;
    std::wstring guid;
    /// The name of the block's folders; empty when they bear its name.
    std::wstring folder;
    bool isPhotoGroupOnly = false;
    boost::optional<std::wstring> jobId;
    bool completed = false;
    /// When false, the block's document is never read.
    bool needLoad = true;
  };

  /// The block that the project's folder holds under this name, or an empty one. A lost document is
  /// restored from its backup. The block is not listed in the project, which may be null.
  static AeroTriangulation* Create(const std::wstring& name, Project* project);
  /// As above, for a block that the project's document lists.
  static AeroTriangulation* Create(const Entry& entry, Project* project);
  /// An empty block, whatever an earlier block of this name has left in the project's folder.
  static AeroTriangulation* CreateBlank(const std::wstring& name, Project* project);
  ~AeroTriangulation() override;

  /// A saved copy under a free name, with the result but without the job and the reconstructions,
  /// and not yet listed in the project. Saves this block and the project too. Null when anything
  /// cannot be read or written.
  AeroTriangulation* Clone();

  KernelType GetKernelType() const override { return KernelType::AeroTriangulation; }
  /// Stamps the time, and makes the next `Save` write the block.
  void MarkModified() override;
  /// Nothing moves: the block keeps its folders, and the project's next save records the name. An
  /// invalid or taken name, or a block that cannot be read, gives an ERROR line and changes
  /// nothing.
  void SetName(const std::wstring& name) override;
  /// The name of the block's folders: its name when it was made, whatever it is called since.
  const std::wstring& GetFolderName() const { return folder_; }
  /// Gives the block folders of its own, under its name unless another block holds them or files
  /// lie there; what it has read is written there by its next save. False, with an ERROR line, when
  /// no folder can be had.
  bool TakeFreeFolder();

  /// Null once the project is gone, or has let go of the block.
  Project* GetProject() const { return project_.get(); }
  /// Reads nothing from disk.
  Entry GetEntry() const;
  /// Whether this is the hidden block that holds the project's photo groups.
  bool IsPhotoGroupOnly() const { return isPhotoGroupOnly_; }

  // Storage. The paths are empty without a project folder or a valid name.

  ProjectFolders GetFolders() const;
  Path GetIntermediateDir() const { return GetFolders().GetIntermediateDir(); }
  Path GetPointCloudDataDir() const { return GetFolders().GetPointCloudDataDir(); }
  Path GetATDir() const { return GetFolders().GetBlockDir(folder_); }
  Path GetATFilePath() const { return GetFolders().GetBlockFile(folder_); }
  Path GetCalibrationPath() const { return GetFolders().GetBlockCalibrationFile(folder_); }
  Path GetResultDir() const { return GetFolders().GetBlockResultDir(folder_); }
  Path GetResultCalibrationPath() const { return GetFolders().GetBlockResultFile(folder_); }
  Path GetColorPath() const { return GetFolders().GetBlockColorFile(folder_); }
  /// Holds the feedback of the block's AT job and a folder for each reconstruction's jobs.
  Path GetJobDir() const { return GetFolders().GetBlockJobDir(folder_); }
  Path GetMatchesDir() const { return GetFolders().GetBlockMatchesDir(folder_); }

  bool IsLoaded() const { return state_ == State::Loaded; }
  /// Reads the block's document unless that is done or not wanted.
  ResultInfo Load();
  /// Reads any block document, or else its ".bak", into this block; the name is taken too.
  ResultInfo LoadFromFile(const Path& file);
  /// Writes what has changed, the reconstructions' tile data included, and keeps the previous
  /// document as ".bak". The document is replaced whole or not at all, also when tile data fail.
  ResultInfo Save();

  // Content.

  PhotoGroups* GetPhotoGroups() const { return Loaded().photoGroups_.get(); }
  ControlPoints* GetControlPoints() const { return Loaded().controlPoints_.get(); }
  const std::vector<RefPtr<ControlPoint>>& GetControlPointList() const;
  /// False for null, and for a point whose name is empty or taken.
  bool AddControlPoint(ControlPoint* point);
  TiePoints* GetTiePoints() const { return Loaded().tiePoints_.get(); }

  /// May be null.
  ATOptions* GetATOptions() const { return Loaded().options_.get(); }
  void SetATOptions(ATOptions* options);
  /// May be null.
  PointClouds* GetPointClouds() const { return Loaded().pointClouds_.get(); }
  /// A block without photos becomes geographic when one of the clouds is.
  void SetPointClouds(PointClouds* clouds);

  PositioningType GetPositioningType() const { return Loaded().positioningType_; }
  void SetPositioningType(PositioningType type);
  bool IsGeographic() const { return GetPositioningType() == PositioningType::Geographic; }

  Time GetCreatedTime() const { return Loaded().createdTime_; }
  Time GetLastModifiedTime() const { return Loaded().lastModifiedTime_; }
  /// The IDs of photos that were found without an orientation.
  const std::set<int>& GetUnusedIds() const { return Loaded().unusedIds_; }

  /// Latitude and longitude, in degrees, of the block's east-north-up frame: that of its point
  /// clouds, else the one found before, else the middle of its cameras or of its full control
  /// points. False, with `origin` untouched, when nothing gives one.
  bool GetENUOrigin(Eigen::Vector2d& origin);
  /// The ground size of a pixel, or the spacing of scanned points, in the block's units.
  void GetResolutionRange(boost::optional<double>& minimum, boost::optional<double>& median,
                          boost::optional<double>& maximum) const;

  // Reconstructions.

  const std::vector<RefPtr<Reconstruction>>& GetReconstructions() const {
    return Loaded().reconstructions_;
  }
  /// False for null, and for one that was made for another block or is listed already. The
  /// reconstruction keeps the folders it was given when it was made, unless another listed since
  /// holds them.
  bool AddReconstruction(Reconstruction* reconstruction);
  /// The first of the name's folders that no reconstruction holds and no files occupy; empty when
  /// there is none.
  std::wstring FindFreeReconstructionFolder(const std::wstring& name) const;
  /// Removes it with its working and result folders, unless another reconstruction holds them.
  /// False, with nothing removed, when it is not listed or its name is not a valid folder name.
  bool RemoveReconstruction(Reconstruction* reconstruction);
  /// Empties the list, and touches no folder.
  void ClearReconstructions();
  /// A figure that changes with the block's result, its place, and whatever its document holds
  /// besides the reconstructions. It takes as long as writing that document.
  std::uint64_t GetSurveyStamp() const;
  /// The stamp of the block as it was last read or written.
  std::uint64_t GetSavedSurveyStamp() const { return Loaded().savedSurveyStamp_; }

  // The AT job.

  /// Appends the job's "TaskDefinition". False for a block that has no options or cannot be read.
  bool BuildTaskProperty(Tree& tree, const ATConfig& config = loadATConfig());
  /// Replaces the calibration's content by the block and its result. False, leaving it empty, when
  /// either cannot be read or a group is not perspective.
  bool ConvertToCalibration(core::Calibration* calibration, FocalLengthRule focalLength,
                            TrackSelection tracks);

  boost::optional<std::wstring> GetJobId() const { return Loaded().jobId_; }
  void SetJobId(const boost::optional<std::wstring>& id);
  /// The name of the job's feedback file.
  boost::optional<std::wstring> GetJobFeedbackPath() const { return Loaded().jobFeedbackPath_; }
  void SetJobFeedbackPath(const boost::optional<std::wstring>& path);
  bool IsCompleted() const { return Loaded().completed_; }
  void SetCompleted(bool completed);
  /// Whether the block was copied from one whose job had completed.
  bool IsCloneCompleted() const { return Loaded().cloneCompleted_; }
  void SetCloneCompleted(bool completed);
  bool IsCameraUpdated() const { return Loaded().cameraUpdated_; }
  void SetCameraUpdated(bool updated);

  // The job's result.

  /// Reads whichever of the match pairs and tracks is absent; without a result file they are empty.
  bool LoadResultCalibration();
  /// Drops the match pairs and tracks, saved or not, so that the result file is read anew.
  void ForgetResult();
  /// Each is absent only when the result file cannot be read.
  const boost::optional<MatchPairs>& GetMatchPairs();
  const boost::optional<Tracks>& GetTracks();
  void SetMatchPairs(boost::optional<MatchPairs> pairs);
  void SetTracks(boost::optional<Tracks> tracks);
  /// Adds tracks after those that the block has, which are moved rather than copied.
  void AppendTracks(Tracks tracks);
  /// Hands the tracks to `take` a batch at a time, in order, once `begin` has their number: for a
  /// caller that converts them once. Tracks that the block's file holds as they are come from
  /// there, and the block lets go of its own copy, which it reads again when it needs it; so a
  /// survey's tracks are not held twice. False when they cannot be read.
  bool ForEachTrackBatch(
      const std::function<void(std::size_t)>& begin,
      const std::function<void(const core::CalibrationPoint*, std::size_t)>& take);
  /// Whether the block has tracks; they are not read again to tell.
  bool HasTracks();
  /// Once for each completed job: takes over the adjusted cameras, poses and control points, and
  /// saves the block. False when the result cannot be read or the block cannot be saved.
  bool UpdateCamerasFromResult();

 private:
  friend class Project;
  friend bool readTree(const Tree& node, AeroTriangulation& block);
  friend void emitBlock(XmlSink& sink, const AeroTriangulation& block);
  friend void readTree(const Tree& node, AeroTriangulation& block, BlockRecords records);

  enum class State { Unloaded, Reading, Loaded };

  AeroTriangulation(const std::wstring& name, Project* project, const std::wstring& folder);
  /// A stored block, found in the folders of that name.
  static AeroTriangulation* Create(const std::wstring& name, Project* project,
                                   const std::wstring& folder);

  void EnsureLoaded() const override;
  const AeroTriangulation& Loaded() const {
    EnsureLoaded();
    return *this;
  }
  /// Loads the block; false, with an ERROR line, when its content cannot be had.
  bool RequireContent() const;
  bool HasOnlyPointClouds() const;
  /// Whether a listed reconstruction has folders of that name, in any case.
  bool HoldsReconstructionFolder(const std::wstring& folder) const;
  template <class Member, class Value>
  void Change(Member& member, const Value& value);

  template <class Fields, class Self>
  static void ListState(Fields& fields, Self& block);

  void FindDocument();
  ResultInfo ReadDocument(const Path& file);
  /// Gives the sink the whole document, element by element.
  void EmitDocument(XmlSink& sink) const;
  bool HasChanged() const;
  /// What tells one document of the block from another: all of it, and what the tiling uses.
  struct DocumentStamps {
    std::uint64_t fingerprint;
    std::uint64_t survey;
  };
  /// The files that a save has written beside those they are to replace.
  struct StagedSave {
    /// False when the save has nothing to put in place.
    bool staged = false;
    bool tileDataSaved = true;
    /// The previous document has been copied to its backup.
    bool backedUp = false;
    /// The previous document has been set aside as damaged.
    bool setAside = false;
    bool documentExisted = false;
    bool resultExisted = false;
    DocumentStamps stamps{};
    std::optional<PartFile> document;
    std::optional<PartFile> result;
    /// Those that the committed files replace.
    std::vector<Path> targets;
    std::vector<Path> currentCaches;
  };
  /// Writes all that `Commit` puts in place, and keeps the previous document as its backup. A
  /// failure leaves the block's files as they were.
  ResultInfo Stage(StagedSave& staged);
  /// Keeps the previous document as its backup, or aside when it was found damaged.
  ResultInfo KeepEarlierDocument(StagedSave& staged);
  /// Puts the written files in place, and notes the block saved.
  ResultInfo Commit(StagedSave& staged);
  /// Puts the document in place, then the tie points. When the tie points cannot follow, the
  /// previous document is put back.
  ResultInfo CommitDocument(StagedSave& staged);
  /// After a commit, when the project's save fails later: the previous files are put back, and
  /// the block counts as unsaved. A block whose earlier tie points were replaced stays as saved.
  void TakeBack(const StagedSave& staged);
  /// Of the document as it would be written now; takes as long as writing it, and little memory.
  DocumentStamps Stamps() const;
  /// Writes the document beside its file, for `Save` to put in place, and takes its stamps on the
  /// way.
  ResultInfo WriteDocument(std::optional<PartFile>& part, DocumentStamps& stamps);
  void NoteStored(const DocumentStamps& stamps);
  /// Expires the tiling data that do not go with this survey stamp, and gives the folders of the
  /// rest.
  std::vector<Path> ExpireTilingCaches(std::uint64_t stamp);
  bool UpdateTileData();
  /// Writes the tie points beside their file, when they have changed, for `Save` to put in place.
  bool SaveResultCalibration(std::optional<PartFile>& part);
  /// The block's paths have changed: what it has read must be written at the new place.
  void MarkMoved();

  /// Makes this fresh twin of the source a clone of it, and saves it; false when it cannot be
  /// saved. The source's match pairs and tracks come back to it unchanged, and the clone holds
  /// none: it reads them from its own file.
  bool SaveAsCloneOf(AeroTriangulation& source);
  void BecomeCloneOf(const AeroTriangulation& source);
  void TakeAbsentResult(core::Calibration& result);
  void ApplyResult(const core::Calibration& result);
  /// Reads the match pairs when they are absent, and not the tracks.
  bool LoadMatchPairs();
  void CollectUnusedPhotos();
  void DropTracksWithoutPhoto();

  OwnerPtr<Project> project_;
  RefPtr<PhotoGroups> photoGroups_;
  RefPtr<ControlPoints> controlPoints_;
  RefPtr<TiePoints> tiePoints_;
  RefPtr<PointClouds> pointClouds_;
  RefPtr<ATOptions> options_;
  std::vector<RefPtr<Reconstruction>> reconstructions_;
  std::set<int> unusedIds_;
  boost::optional<Eigen::Vector2d> enuOrigin_;
  Time createdTime_;
  Time lastModifiedTime_;
  PositioningType positioningType_ = PositioningType::Geographic;
  bool isPhotoGroupOnly_ = false;

  boost::optional<std::wstring> jobId_;
  boost::optional<std::wstring> jobFeedbackPath_;
  bool completed_ = false;
  bool cloneCompleted_ = false;
  bool cameraUpdated_ = false;

  boost::optional<MatchPairs> matchPairs_;
  boost::optional<Tracks> tracks_;
  bool tracksChanged_ = false;
  /// The number of tracks in the block's file, when it was read without keeping them.
  std::optional<std::size_t> storedTrackCount_;
  /// Counts the changes that the document does not show: those of the result and of the place.
  std::uint64_t revision_ = 0;

  // Kept for the other programs that read the document.
  float trackPointSize_ = 1;
  ATType atType_{};
  boost::optional<Time> imagePathModifiedTime_;

  State state_ = State::Loaded;
  bool needLoad_ = true;
  bool modified_ = false;
  /// Stored in the project's document where it is not the block's name.
  std::wstring folder_;
  /// The document under the block's name was read or written by this block, so it may become the
  /// backup; any other is a namesake's, and neither it nor its backup may.
  bool ownsDocument_ = false;
  /// The content came from the backup, which the damaged document must not replace.
  bool documentDamaged_ = false;
  /// Of the content as it was last read or written.
  std::uint64_t fingerprint_ = 0;
  std::uint64_t savedSurveyStamp_ = 0;
};

/// The content of the "AeroTriangulation" element. None of these loads the block.
bool readTree(const Tree& node, AeroTriangulation& block);
void writeTree(Tree& node, const AeroTriangulation& block);
/// As `writeTree`, a photo and a point at a time.
void emitBlock(XmlSink& sink, const AeroTriangulation& block);

}  // namespace quiltmere::master
