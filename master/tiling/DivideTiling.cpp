/*
 * Prepares a reconstruction for tiling and answers questions about its points in the output frame.
 * Create runs Initialise, which loads the tracks and scanned points, then finds the transformation
 * and pixel size, and last the region and tile size. Later steps read what earlier ones stored, so
 * their order matters. The transformed tracks are kept after their first use.
 */
#include "master/tiling/DivideTiling.h"

#include "core/geodesy/Longitudes.h"
#include "core/geodesy/SRSTransformation.h"
#include "core/pointcloud/PointCloudHelper.h"
#include "foundation/storage/FileUtilities.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/AeroTriangulation.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/tiling/TrackBoundingBox.h"

namespace quiltmere::master {
namespace {

std::optional<TilingData> loadOrCreateData(AeroTriangulation& block, const Path& folder) {
  if (folder.empty() || !createDirectories(folder)) return std::nullopt;
  const TilingDataFiles files(folder);
  if (files.AreNewerThan(block.GetATFilePath())) {
    // Files that are new enough but fail to load are made again, like missing ones.
    if (auto data = LoadData(files)) return data;
  }
  return CreateData(block, files);
}

}  // namespace

DivideTiling::DivideTiling(Reconstruction& reconstruction) : reconstruction_(reconstruction) {}

DivideTiling::~DivideTiling() = default;

DivideTiling* DivideTiling::Create(Reconstruction* reconstruction) {
  if (!reconstruction || !reconstruction->GetAeroTriangulation()) return nullptr;
  std::unique_ptr<DivideTiling> tiling(new DivideTiling(*reconstruction));
  // Until Initialise succeeds the unique_ptr owns the object and destroys it on failure;
  // afterwards the caller has to take it over.
  return tiling->Initialise() ? tiling.release() : nullptr;
}

// Relies on Create having checked that there is a block.
AeroTriangulation& DivideTiling::Block() const { return *reconstruction_.GetAeroTriangulation(); }

bool DivideTiling::Initialise() {
  auto data = loadOrCreateData(Block(), reconstruction_.GetReconstructionPath());
  // Both loads come before any write to the reconstruction, so a failure here leaves its region
  // and tile size as they were.
  if (!data || !LoadPointClouds()) return false;
  data_ = std::move(*data);
  // For other blocks the transformation stays null and the resolution stays 1 on each axis.
  if (Block().IsGeographic()) {
    outputFromBlock_ = reconstruction_.GetOutputTransformation();
    FindResolution();
  }

  BoundingBox3D& region = reconstruction_.GetROI();
  // A stored smart box is used only together with a valid region; otherwise it is computed from
  // the points again.
  const bool isStored = region.IsValid() && reconstruction_.GetSmartBox().IsValid();
  smartBox_ = isStored ? reconstruction_.GetSmartBox() : ComputeROI();
  // This writes through the reference into the reconstruction. The member roi_ is not set here,
  // but by SetRegion.
  if (!region.IsValid() && smartBox_.IsValid()) region = smartBox_;

  double& tileSize = reconstruction_.GetTiling().tileSize;
  if (tileSize == 0) tileSize = GetMeanSuitableTileSize();
  logDebug("init end");
  return true;
}

bool DivideTiling::LoadPointClouds() {
  PointClouds* clouds = Block().GetPointClouds();
  // Having no scanned points is no failure: the helper stays null, and counts are then 0.
  if (!clouds || clouds->GetNumPoints() == 0) return true;
  if (!clouds->LoadPoints(Block().GetPointCloudDataDir())) return fail("load pointclouds failed");
  pointCloudHelper_ = core::PointCloudHelper::Create(clouds, reconstruction_.GetOutputSystem());
  return true;
}

void DivideTiling::FindResolution() {
  double finest = 0, median = 0, coarsest = 0;
  reconstruction_.GetResolution(finest, median, coarsest);
  resolution_.setConstant(median);

  const auto* blockFromOutput = reconstruction_.GetInverseOutputTransformation();
  if (!blockFromOutput) return;
  const Eigen::Vector3d originInOutput = ToOutputFrame(Eigen::Vector3d::Zero());
  // Converts the size from block units to output units: at 100,000 block units to one output unit,
  // 0.05 becomes 0.0000005. An axis without a known scale keeps the median.
  resolution_.x() /= blockFromOutput->GetXScale(originInOutput).value_or(1);
  resolution_.y() /= blockFromOutput->GetYScale(originInOutput).value_or(1);
  resolution_.z() /= blockFromOutput->GetZScale(originInOutput).value_or(1);
}

BoundingBox3D DivideTiling::ComputeROI() {
  logDebug("begin ComputeROI");
  BoundingBox3D box = computeTrackBoundingBox(
      GetTracksInOutputFrame(), resolution_, nullptr, Block().GetPointClouds(),
      reconstruction_.GetOutputSystem(), Block().IsGeographic());
  logDebug("end ComputeROI");
  // An invalid box is still returned; Initialise then leaves the region unset and goes on.
  if (!box.IsValid()) logError("ROI is invalid");
  return box;
}

double DivideTiling::GetMeanSuitableTileSize() const {
  double lower = 0, upper = 0;
  reconstruction_.GetSuitableTileSize(lower, upper);
  return (lower + upper) / 2;
}

Eigen::Vector3d DivideTiling::ToOutputFrame(const Eigen::Vector3d& point) const {
  return outputFromBlock_ ? outputFromBlock_->Transform(point) : point;
}

const std::vector<Eigen::Vector3d>& DivideTiling::GetTracksInOutputFrame() {
  if (!tracksInOutput_) {
    std::vector<Eigen::Vector3d> points = core::positionsOf(data_.tracks);
    if (outputFromBlock_) points = transformInParallel(std::move(points), *outputFromBlock_);
    // The region, its tiles and their points take the short way round the earth.
    const core::SpatialReference* output = reconstruction_.GetOutputSystem();
    // Tracks at 179.9 and -179.9 degrees then span 0.2 degrees instead of 359.8, which would
    // stretch the region round the globe.
    if (outputFromBlock_ && output && output->IsGeographic()) core::unwrapLongitudes(points);
    tracksInOutput_ = std::move(points);
  }
  return *tracksInOutput_;
}

BoundingBox3D DivideTiling::GetFitRegion() const {
  BoundingBox3D outline;
  for (const quiltmereSDK::Point2D& point : fitPhotosPolygon_.GetExternalRing().points) {
    // Each point is added at both heights of the smart box, so the intersection can cut only x and
    // y. An outline from 0 to 50 and a box from 20 to 80 leave 20 to 50.
    outline.Extend(Eigen::Vector3d(point.x, point.y, smartBox_.min.z()));
    outline.Extend(Eigen::Vector3d(point.x, point.y, smartBox_.max.z()));
  }
  const BoundingBox3D common = intersectBoxes(outline, smartBox_);
  return common.IsValid() ? common : smartBox_;
}

}  // namespace quiltmere::master
