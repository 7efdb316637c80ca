#pragma once

#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/JobPriority.h>

namespace quiltmere::master {
class Tile;
}

namespace quiltmereSDK {

/// One cell of a reconstruction's region, and the state of the job that produces it. Tiles come
/// from Reconstruction::GetTiles and Production::GetTiles.
///
/// The setters do not mark the block as changed; see Reconstruction::SetChanged.
class QUILTMERE_API Tile : public HandleOf<quiltmere::master::Tile> {
 public:
  /// How much of a tile's earlier work the engine is asked to throw away.
  enum class TileResetMode : std::int32_t {
    None = 0,       ///< Nothing is asked.
    Normal = 1,     ///< The engine is told "Normal".
    DeepClear = 2,  ///< The engine is told "DeepClear".
  };

  /// The name of the tile and of its folders.
  const std::wstring& GetName() const;
  /// The cell, in the reconstruction's reference system.
  BoundingBox3D GetTileBoundingBox() const;
  /// The cell, widened by what it shares with its neighbours.
  BoundingBox3D GetTileOverlapBoundingBox() const;

  /// Whether Production::SubmitProductionJob makes a job for the tile. It does by default.
  bool IsSelectedToSubmit();
  /// Includes the tile in the next submission, or leaves it out.
  void SetSelectedToSubmit(bool selected);
  /// The priority of the tile's next job; medium by default.
  JobPriority GetJobPriority();
  /// Sets that priority.
  void SetJobPriority(JobPriority priority);
  /// The reset asked for with the tile's next job.
  TileResetMode GetResetMode();
  /// Sets that reset. An unknown value asks for none.
  void SetResetMode(TileResetMode mode);

  /// The ID of the job that was submitted last, if any.
  boost::optional<std::wstring> GetJobId() const;
  /// When that job was submitted, if that is known.
  boost::optional<std::wstring> GetJobSubmitDateTime() const;
  /// The job's feedback file, for JobManager::GetJobFeedback. An empty path before any submission.
  boost::optional<boost::filesystem::path> GetJobFeedbackPath() const;

  /// Whether Production::GetProductionJobStatus has found the job completed.
  bool IsCompleted() const;
  /// A completed tile's feedback is not read any more.
  void SetCompleted(bool completed);
  /// The computer that completed the job.
  const std::wstring& GetRunHost() const;
  /// Replaces that name.
  void SetRunHost(const std::wstring& host);
  /// When the job was completed, as in TileJobRunningInfo.
  const std::wstring& GetLastUpdateTime() const;
  /// Replaces that time.
  void SetLastUpdateTime(const std::wstring& time);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~Tile() override = default;
};

}  // namespace quiltmereSDK
