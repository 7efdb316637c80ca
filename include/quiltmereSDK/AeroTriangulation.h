#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <quiltmereSDK/CalibrationPoint.h>
#include <quiltmereSDK/ExportOption.h>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/JobStatus.h>
#include <quiltmereSDK/PositioningType.h>

namespace quiltmere::master {
class AeroTriangulation;
}

namespace quiltmereSDK {

class ATOptions;
class ControlPoint;
class ControlPointsManager;
class PhotoGroups;
class PointClouds;
class Reconstruction;

/// An aerotriangulation (AT) block: photos, control points and point clouds that an engine adjusts
/// together. Blocks come from Project::CreateAT, Project::GetAT and Project::CloneAT.
///
/// The block of a loaded project reads its own file when its content is first needed.
class QUILTMERE_API AeroTriangulation
    : public HandleOf<quiltmere::master::AeroTriangulation, NamedHandle> {
 public:
  /// Puts the block's AT job into the queue in the project's job folder, at high priority, and
  /// saves the block with the job's ID. A block may be submitted again: it then counts as not
  /// completed until the new job is. False, with an ERROR line, when no job was submitted.
  bool SumbitATJob();
  /// Where the block's job stands. `percent` is what the engine reports, from 0 to 1, and 100 once
  /// the job is completed. The first call that finds it completed takes the adjusted cameras, poses
  /// and tie points into the block, and saves it.
  ///
  /// `JobStatus::Unknown`, with an ERROR line and `percent` untouched, when there is no job or its
  /// feedback or result cannot be read.
  JobStatus GetATJobStatus(double& percent);
  /// The job's feedback file, for JobManager::GetJobFeedback. An empty path before any submission.
  boost::optional<boost::filesystem::path> GetJobFeedback();
  /// The ID of the job that was submitted last, if any.
  boost::optional<std::wstring> GetJobId();
  /// Declares the block completed without a job, as for poses that were adjusted elsewhere.
  void SetCompleted();

  /// Writes a completed block as BlocksExchange XML, leaving out photos without a pose. False when
  /// the block is not completed or the file cannot be written.
  bool ExportAT(const boost::filesystem::path& file, const ExportOption& option);
  /// Writes the quality report of a completed block as the HTML page `file`, with the folders
  /// "icons" and "images" beside it. False when the block is not completed or writing fails.
  bool ExportATReport(const boost::filesystem::path& file);
  /// Replaces `tracks` by the tie points of the block's result; there are none before it has one.
  /// False, with `tracks` untouched, when the block or its result cannot be read.
  bool GetTracks(std::vector<CalibrationPoint>& tracks) const;
  /// Gives the latitude, then the longitude, in degrees, of a completed block's east-north-up
  /// frame. False when the block is not completed or has no place on the earth.
  bool GetENU(Eigen::Vector2d& origin);

  /// The block's own options: a change through the handle changes the block.
  ATOptions* GetATOptions() const;
  /// Makes `options` the block's own; they are shared, not copied. Null is ignored.
  void SetAtOptions(ATOptions* options);

  /// The reader of control-point documents for this block's photos.
  ControlPointsManager* GetControlPointsManager();
  /// Adds the point itself, not a copy, and gives it the next ID. False for null, and for a name
  /// that is empty or in use.
  bool AddControlPoint(ControlPoint* point);
  /// Removes the point of exactly that name; false when there is none.
  bool RemoveControlPoint(const std::wstring& name);

  /// Adds a reconstruction that Reconstruction::Create made for this block. False for null, and,
  /// with an ERROR line, when a reconstruction of that name, in whatever case, is already there.
  /// It gets folders of its own: those of its name, unless another reconstruction, renamed since,
  /// holds them or files lie there.
  bool AddReconstruction(Reconstruction* reconstruction);
  /// Removes the reconstruction of exactly that name, cancels its planned and running jobs, and
  /// deletes its folders. False when there is none.
  bool RemoveReconstruction(const std::wstring& name);

  /// The block's photo groups, which began as copies of the project's.
  PhotoGroups* GetPhotoGroups() const;
  /// The block's point clouds. For a block that has none, the handle is an empty collection to
  /// which nothing can be added.
  PointClouds* GetPointClouds();
  /// Makes `clouds` the block's point clouds; they are shared, not copied. Null gives a WARNING
  /// line and changes nothing.
  void SetPointClouds(PointClouds* clouds);

  /// The frame of the block's poses and tracks.
  PositioningType GetPositionType();
  /// Declares that frame; no coordinate is converted.
  void SetPositioningType(PositioningType type);
  /// Whether that frame is `PositioningType::Geographic`.
  bool IsGeographic() const;

  /// Stamps the block as modified now, so that the next save writes it even if nothing changed.
  void SetChanged();
  /// Writes the block's file when anything in the block has changed. The project's list of blocks,
  /// and the definitions of the systems in pose metadata, are written only by Project::Save. After
  /// a failure the previous file is still in place.
  bool Save();

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~AeroTriangulation() override = default;

 private:
  InternalPtr queue_;
};

}  // namespace quiltmereSDK
