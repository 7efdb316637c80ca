/*
 * Keeps a project's point clouds together with the scanner trajectories, and copies, reads and
 * writes them as one. Folders come from the project and are empty without it. In the tree, clouds
 * are direct children under one key, while trajectories have a list of their own; the friend
 * functions at the end handle both.
 */
#include "master/pointcloud/PointClouds.h"

#include "core/geodesy/SpatialReference.h"
#include "core/geometry/GeometryTree.h"
#include "core/pointcloud/PointCloudTree.h"
#include "foundation/text/TreeLists.h"
#include "master/project/Project.h"

namespace quiltmere::master {
namespace {

constexpr char kCloudKey[] = "PointCloud";
constexpr ListKeys kTrajectoryKeys = {"Trajectories", "Trajectory"};
constexpr char kConvertedKey[] = "Converted";
constexpr char kConvertedSrsKey[] = "SrsWKT";

// The result is that of the core reader alone; the two conversion values do not affect it.
bool readSensorTrajectory(const Tree& node, SensorTrajectory& trajectory) {
  readTreeValue(node, kConvertedKey, trajectory.converted);
  readTreeValue(node, kConvertedSrsKey, trajectory.convertedSrs);
  return core::readTrajectory(node, trajectory);
}

void writeSensorTrajectory(Tree& node, const SensorTrajectory& trajectory) {
  core::writeTrajectory(node, trajectory);
  // An unconverted trajectory gets neither of the two keys.
  if (!trajectory.converted) return;
  addTreeValue(node, kConvertedKey, true);
  addTreeValue(node, kConvertedSrsKey, trajectory.convertedSrs);
}

}  // namespace

PointClouds* PointClouds::Create(Project* project) {
  auto* clouds = new PointClouds;
  clouds->project_ = project;
  return clouds;
}

PointClouds* PointClouds::Clone() const {
  // The reference frees the unfinished clone if something throws, and release passes it to the
  // caller at the end.
  RefPtr<PointClouds> clone = Create(project_.get());
  clone->trajectories_ = trajectories_;
  for (const auto& entry : GetPointClouds()) {
    // An entry that is not of this module's cloud type is left out of the clone.
    if (const auto* cloud = dynamic_cast<const PointCloud*>(entry.get())) {
      clone->AddPointCloud(cloud->Clone(clone.get()));
    }
  }
  return clone.release();
}

Path PointClouds::GetPointCloudsPath() const {
  return project_ ? project_->GetFolders().GetPointCloudsDir() : Path();
}

Path PointClouds::GetPointDataDir() const {
  return project_ ? project_->GetFolders().GetPointCloudDataDir() : Path();
}

void PointClouds::AddTrajectory(const decltype(SensorTrajectory::times)& times,
                                const decltype(SensorTrajectory::positions)& positions) {
  // Only times and positions are given, so the conversion fields keep their defaults. The lengths
  // are not compared here; a trajectory whose lists differ in length covers no time when it is
  // looked up.
  trajectories_.push_back({{times, positions}});
}

std::vector<quiltmereSDK::Trajectory> PointClouds::GetTrajectory() const {
  return {trajectories_.begin(), trajectories_.end()};
}

std::string PointClouds::GetCommonSrs() const {
  for (const auto& cloud : GetPointClouds()) {
    const std::string& srs = cloud->GetSRS();
    // Order decides: with an empty system, an unknown one and then two known ones, the third
    // cloud's is returned.
    if (!srs.empty() && srs != core::SpatialReference::UnknownSRWKT()) return srs;
  }
  return {};
}

bool readPointClouds(const Tree& node, PointClouds& clouds) {
  for (const auto& [name, child] : node) {
    if (name != kCloudKey) continue;
    // The cloud has its owner from the start, but joins the list only after it has been read.
    const auto cloud = makeRef<PointCloud>(&clouds);
    readMasterPointCloud(child, *cloud);
    clouds.AddPointCloud(cloud.get());
  }
  readTreeValues(node, kTrajectoryKeys, clouds.trajectories_, readSensorTrajectory);
  return true;
}

void writePointClouds(Tree& node, const PointClouds& clouds) {
  for (const auto& entry : clouds.GetPointClouds()) {
    Tree& child = addChild(node, kCloudKey);
    if (const auto* cloud = dynamic_cast<const PointCloud*>(entry.get())) {
      writeMasterPointCloud(child, *cloud);
    } else {
      // A cloud of another type has no identity fields to list, so just its core part is written.
      core::writePointCloud(child, *entry);
    }
  }
  addTreeValues(node, kTrajectoryKeys, clouds.trajectories_, writeSensorTrajectory);
}

}  // namespace quiltmere::master
