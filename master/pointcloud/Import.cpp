/*
 * Chooses an importer by file extension and brings the resulting clouds into a project's set. For
 * each file the set first decides on a target system, imports the cloud, saves its points and then
 * adds it, so a file can depend on the system of those before it. A file that fails does not stop
 * the rest. After the loop, trajectories still in the input system are converted to that of the
 * last imported cloud, which later imports then have to follow.
 */
#include <algorithm>

#include "core/geodesy/SRSTransformation.h"
#include "foundation/Guard.h"
#include "foundation/platform/FileSystem.h"
#include "master/pointcloud/Importers.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/Project.h"

namespace quiltmere::master {
namespace {

enum class ScanFormat { None, E57, Las };

/// `None` comes with an ERROR line.
ScanFormat formatOf(const Path& path) {
  if (!pathExists(path)) {
    logError("file not exists:", path);
    return ScanFormat::None;
  }
  // The first character is the dot, so "scan.LAZ" gives "laz". A path without an extension gives
  // an empty string, on which the erase does nothing, and ends as not supported.
  const std::string extension = lowerCaseExtension(path).erase(0, 1);
  if (extension == "e57") return ScanFormat::E57;
  if (extension == "las" || extension == "laz") return ScanFormat::Las;
  logError("not support:", extension);
  return ScanFormat::None;
}

// The pointer leads into the caller's vector and holds until that vector changes.
const SensorTrajectory* firstConverted(const SensorTrajectories& trajectories) {
  for (const SensorTrajectory& trajectory : trajectories) {
    if (trajectory.converted) return &trajectory;
  }
  return nullptr;
}

/// A trajectory is converted whole or not at all.
void convertTrajectories(SensorTrajectories& trajectories, const std::string& inputSrs,
                         const std::string& cloudSrs) {
  const auto cloudFromInput = core::makeTransformation(inputSrs, cloudSrs);
  // Without a known transformation the trajectories stay unconverted, and their flags keep saying
  // so.
  if (!cloudFromInput || cloudFromInput->HasUnKnown()) return;

  const auto isFinite = [](const Eigen::Vector3d& position) { return position.allFinite(); };
  for (SensorTrajectory& trajectory : trajectories) {
    // Converting a second time would apply the transformation to coordinates that are already in a
    // cloud's system.
    if (trajectory.converted) continue;
    // Works on a copy, so that a conversion that fails halfway leaves the trajectory's own
    // positions untouched.
    auto positions = trajectory.positions;
    if (!cloudFromInput->TransformPoints(positions) ||
        !std::all_of(positions.begin(), positions.end(), isFinite)) {
      logWarning("a trajectory cannot be converted, and stays in ", inputSrs);
      continue;
    }
    trajectory.positions = std::move(positions);
    // The flag and the system change together with the positions. Normals rely on the flag to
    // decide whether a sensor position still needs converting.
    trajectory.converted = true;
    trajectory.convertedSrs = cloudSrs;
  }
}

void removeScanFiles(const PointCloud& cloud) {
  const Path folder = cloud.GetPointDataDir();
  // A cloud without a data folder has no scan files to look for.
  if (folder.empty()) return;
  for (const auto& scan : cloud.GetScans()) {
    if (const auto file = scan->GetFile(folder)) removeFile(*file);
  }
}

}  // namespace

PointCloud* importPointCloud(const Path& path,
                             const boost::optional<Eigen::Vector3d>& sourcePosition,
                             const std::string& inputSrs, const std::string& targetSrs) {
  const ScanFormat format = formatOf(path);
  if (format == ScanFormat::None) return nullptr;
  const auto import = format == ScanFormat::E57 ? importE57 : importLas;
  return import(path, sourcePosition, inputSrs, targetSrs);
}

PointCloud* importPointCloudWithTrajectories(const Path& path,
                                             const SensorTrajectories& trajectories,
                                             const std::string& inputSrs,
                                             const std::string& targetSrs) {
  if (trajectories.empty()) {
    logError("trajectories is empty");
    return nullptr;
  }
  // Converted trajectories are in some cloud's system, and points converted into a different one
  // would get wrong normals. With an empty input system no points are converted, so the check does
  // not apply.
  if (!inputSrs.empty() && targetSrs.empty() && firstConverted(trajectories)) {
    logError("the trajectories were converted, but into what system is not known");
    return nullptr;
  }
  const ScanFormat format = formatOf(path);
  if (format == ScanFormat::None) return nullptr;
  const auto import =
      format == ScanFormat::E57 ? importE57WithTrajectories : importLasWithTrajectories;
  return import(path, trajectories, inputSrs, targetSrs);
}

bool PointClouds::Import(const std::vector<Path>& paths,
                         const boost::optional<Eigen::Vector3d>& sourcePosition,
                         const std::string& inputSrs, LodOutput lod) {
  // The last success is kept, not the first; it also tells whether there was any success at all.
  RefPtr<PointCloud> lastImported;
  for (const Path& path : paths) {
    // A file too large for the memory must not cost the others.
    guarded([&] {
      // Asked anew for each file, because a cloud adopted in the previous round may have given the
      // set its system.
      const std::string targetSrs = GetImportTargetSrs();
      const RefPtr<PointCloud> cloud =
          trajectories_.empty()
              ? importPointCloud(path, sourcePosition, inputSrs, targetSrs)
              : importPointCloudWithTrajectories(path, trajectories_, inputSrs, targetSrs);
      if (cloud && Adopt(*cloud, path, lod)) lastImported = cloud;
    });
  }
  // An empty list counts as success. Of three files, one adopted cloud is enough for true, and
  // none gives false.
  if (!lastImported) return paths.empty();
  // Done after the loop, so that all files of this call see the trajectories in the same state.
  if (!trajectories_.empty()) convertTrajectories(trajectories_, inputSrs, lastImported->GetSRS());
  return true;
}

/// Converted trajectories hold the set to their system even after its clouds have been removed.
std::string PointClouds::GetImportTargetSrs() const {
  const std::string common = GetCommonSrs();
  const SensorTrajectory* converted = firstConverted(trajectories_);
  // The clouds' common system comes first, then that of a converted trajectory. If both are
  // missing the result is empty, and the import creates an ENU frame when the input system is
  // known.
  return common.empty() && converted ? converted->convertedSrs : common;
}

bool PointClouds::Adopt(PointCloud& cloud, const Path& source, LodOutput lod) {
  cloud.SetAlias(toWide(source.stem()));
  cloud.SetOwner(this);
  if (!cloud.SavePoints()) {
    // Saving may have stopped after some scans, so files already written are removed before the
    // cloud is given up.
    removeScanFiles(cloud);
    return false;
  }
  // The tree is only for viewing, and can be built again: the cloud is sound without it.
  if (lod == LodOutput::Build) guarded([&] { cloud.BuildLod(); });
  // The cloud joins the set only after its points have been saved, so a failed save leaves the set
  // and the project's modified state as they were.
  AddPointCloud(&cloud);
  project_->MarkModified();
  return true;
}

}  // namespace quiltmere::master
