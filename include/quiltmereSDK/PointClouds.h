#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/PointCloud.h>
#include <quiltmereSDK/Trajectory.h>

namespace quiltmere::master {
class PointClouds;
}

namespace quiltmereSDK {

/// The point clouds of a project (Project::GetPointClouds) or of a block
/// (AeroTriangulation::GetPointClouds), with the trajectories of the scanners.
class QUILTMERE_API PointClouds : public HandleOf<quiltmere::master::PointClouds> {
 public:
  /// Adds a cloud for each E57, LAS or LAZ file, and writes its points into the project's folder. A
  /// file that fails is logged and leaves no trace. False when files were given and none came in.
  ///
  /// `srs` defines the system of the files' coordinates, of the trajectories and of
  /// `sourcePosition`, which is where the scanner stood. Unless it is empty or unknown, all are
  /// converted into the system of the earlier clouds or, for the first, into an east-north-up frame
  /// at the scanner. With trajectories, only the points that they cover in time are kept.
  bool Import(const std::vector<boost::filesystem::path>& files,
              const boost::optional<Eigen::Vector3d>& sourcePosition, const std::string& srs);
  /// Appends a cloud of the same project; it is shared, not copied. Null is ignored.
  void AddPointCloud(PointCloud* cloud);
  /// Removes the cloud at that index; false when there is none. Its files stay, since blocks may
  /// hold copies of it.
  bool RemovePointCloud(int index);

  /// The cloud at that index, or null.
  PointCloud* GetPointCloud(std::uint64_t index);
  /// How many clouds there are.
  std::uint64_t GetSize() const;
  /// How many points all clouds have together, loaded or not.
  std::uint64_t GetNumPoints() const;

  /// The project's folder for point clouds; empty when the project has no folder, or is gone.
  boost::filesystem::path GetPointCloudsPath();
  /// Reads the points of every scan into memory. False at the first scan that cannot be read; those
  /// before it stay loaded.
  bool LoadPoints();
  /// Frees the loaded points of every scan.
  void UnLoadPoints();

  /// Appends a copy of the trajectory, for the imports that follow.
  void AddTrajectory(const Trajectory& trajectory);
  /// Copies of all trajectories, in order. Those that an import has used are in its cloud's system.
  std::vector<Trajectory> GetTrajectory();

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~PointClouds() override = default;
};

}  // namespace quiltmereSDK
