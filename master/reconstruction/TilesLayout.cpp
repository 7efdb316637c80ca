#include <algorithm>
#include <atomic>

#include "core/camera/TrackPoint.h"
#include "core/camera/ViewFiles.h"
#include "core/geodesy/SRSTransformation.h"
#include "foundation/Parallel.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"
#include "master/project/ProjectFolders.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/reconstruction/TilePoints.h"
#include "master/reconstruction/TileViews.h"
#include "master/tiling/DivideTiling.h"

namespace quiltmere::master {
namespace {

bool haveFolderNames(const TileList& tiles) {
  return std::all_of(tiles.begin(), tiles.end(),
                     [](const auto& tile) { return checkFolderName(tile->GetName()); });
}

std::vector<BoundingBox3D> queryBoxesOf(const TileList& tiles) {
  std::vector<BoundingBox3D> boxes;
  for (const auto& tile : tiles) {
    const auto& [min, max] = tile->overlapBox;
    boxes.emplace_back(min.cwiseMin(max), min.cwiseMax(max));
  }
  return boxes;
}

bool writePhotoList(const TileViews& tile, const Path& file) {
  std::string text;
  for (const core::CameraView& view : tile.views)
    text += concat(view.id, '|', view.photoFile, '\n');
  return replaceFile(file, text);
}

bool writeTileFiles(const TileViews& tile, const Path& folder, PhotoList photoList) {
  createDirectories(folder);
  const Path viewsFile = folder / "camera.bin";
  const Path graphFile = folder / "matchpairs.bin";
  bool written = true;
  if (!writeCameraViews(tile.views, viewsFile))
    written = fail("save camera view failed!:", viewsFile);
  if (!writeGraphCameras(tile.graph, graphFile))
    written = fail("save graph view failed!:", graphFile);
  if (photoList == PhotoList::Write && !writePhotoList(tile, folder / "photos.txt")) {
    written = fail("save camera photos failed!:");
  }
  return written;
}

}  // namespace

bool Reconstruction::SaveTilesLayout(const TileList& tiles, PhotoList photoList) {
  const RefPtr<DivideTiling> tiling = GetDivideTiling();
  return tiling && SaveTilesLayout(tiles, tiling->GetCameraViews(), tiling->GetGraphCameras(),
                                   tiling->GetTracks(), GetReconstructionPath(), photoList);
}

bool Reconstruction::SaveTilesLayout(const TileList& tiles, const core::CameraViews& views,
                                     const core::GraphCameras& graph,
                                     const std::vector<core::TrackPoint>& tracks,
                                     const Path& folder, PhotoList photoList) {
  if (!haveFolderNames(tiles)) return false;
  if (folder.empty() || !createDirectories(folder)) {
    logDebug("create dir failed:", folder);
    return false;
  }
  logDebug("begin save tiles layout");
  const TileViewSelector selector(views, graph);
  logDebug("end compute internal frustum");

  BoundingBox3D region;
  if (!GetBoundingBox(region) || !ConnectFrames(spatialReference_.get())) return false;
  std::vector<Eigen::Vector3d> samplesInOutput;
  convertPolygon2Mesh(constraints_);
  samplePoints(constraints_, samplesInOutput, region);

  // Points are sorted into tiles in the output frame, and handed back in that of the views.
  const std::vector<BoundingBox3D> boxes = queryBoxesOf(tiles);
  const TilePoints tileTracks(
      boxes, tracks.size(), [&](std::size_t index) { return tracks[index].position; },
      outputTransformation_.get());
  logDebug("end transform tracks");
  const TilePoints tileSamples(
      boxes, samplesInOutput.size(), [&](std::size_t index) { return samplesInOutput[index]; },
      nullptr);
  const auto pointsOf = [&](std::size_t tile) {
    std::vector<Eigen::Vector3d> points;
    tileSamples.Collect(tile, points);
    if (inverseOutputTransformation_) {
      for (Eigen::Vector3d& point : points) point = inverseOutputTransformation_->Transform(point);
    }
    tileTracks.Collect(tile, points);
    return points;
  };
  logDebug("begin save tile data");

  std::atomic<bool> succeeded{true};
  logDebug("begin save tile data in parallel");
  parallelFor(tiles.size(), [&](std::size_t tile) {
    const Path tileFolder = folder / toPath(tiles[tile]->GetName());
    if (succeeded && !writeTileFiles(selector.Select(pointsOf(tile)), tileFolder, photoList))
      succeeded = false;
  });
  logDebug("end save tiles layout");
  return succeeded;
}

bool Reconstruction::SaveConstraints() const {
  if (!hasPolygons(constraints_)) return true;
  const Path folder = GetReconstructionPath();
  return !folder.empty() && writeReconstructionConstraintsFile(constraints_, folder / "RC.bin");
}

}  // namespace quiltmere::master
