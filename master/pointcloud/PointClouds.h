#pragma once

#include <string>
#include <vector>

#include "core/pointcloud/PointClouds.h"
#include "master/pointcloud/PointCloud.h"
#include "master/pointcloud/SensorTrajectory.h"

namespace quiltmere::master {

class Project;

/// Whether an import also writes each cloud's level-of-detail tree.
enum class LodOutput { None, Build };

/// The point clouds of a project, or a block's copy of them, with the trajectories of the scanners.
class PointClouds : public KernelBase, public core::PointClouds, public Owner {
 public:
  /// `project` may be null.
  static PointClouds* Create(Project* project);

  KernelType GetKernelType() const override { return KernelType::PointClouds; }

  /// For the same project, with copies of the trajectories and clones of the clouds.
  PointClouds* Clone() const;

  /// The project's folder for point clouds, and the one in it for scan files. Empty when the
  /// project has no folder, or is gone.
  Path GetPointCloudsPath() const;
  Path GetPointDataDir() const;

  void AddTrajectory(const decltype(SensorTrajectory::times)& times,
                     const decltype(SensorTrajectory::positions)& positions);
  std::vector<quiltmereSDK::Trajectory> GetTrajectory() const;

  /// The reference system of the first cloud that has a known one; empty when none has.
  std::string GetCommonSrs() const;

  /// Adds a cloud for each E57, LAS or LAZ file, and writes its scan files. A file that fails is
  /// logged and leaves no trace. False when files were given and none was imported.
  ///
  /// `inputSrs` defines the system of the files' coordinates, of `sourcePosition` (where the
  /// scanner stood) and of new trajectories. Unless it is empty or unknown, all are converted into
  /// the common system, or for the first cloud into an ENU frame at the scanner. With trajectories,
  /// only the points that they cover are kept, and each gets a normal towards the scanner.
  bool Import(const std::vector<Path>& paths,
              const boost::optional<Eigen::Vector3d>& sourcePosition, const std::string& inputSrs,
              LodOutput lod = LodOutput::None);

 private:
  friend bool readPointClouds(const Tree& node, PointClouds& clouds);
  friend void writePointClouds(Tree& node, const PointClouds& clouds);

  PointClouds() = default;

  std::string GetImportTargetSrs() const;
  bool Adopt(PointCloud& cloud, const Path& source, LodOutput lod);

  OwnerPtr<Project> project_;
  SensorTrajectories trajectories_;
};

/// Always true. Clouds are added to those already there; the trajectories are replaced.
bool readPointClouds(const Tree& node, PointClouds& clouds);
void writePointClouds(Tree& node, const PointClouds& clouds);

}  // namespace quiltmere::master

template <>
struct quiltmere::TreeForm<quiltmere::master::PointClouds>
    : TreeFormOf<master::readPointClouds, master::writePointClouds> {};
