#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/camera/CameraView.h"
#include "core/camera/GraphCameras.h"
#include "core/camera/TrackPoint.h"
#include "foundation/platform/Path.h"

namespace quiltmere::master {

class AeroTriangulation;

/// What the tiling takes from an AT block. Views and tracks are in the block's frame, which for a
/// geographic block is its ENU frame. Tracks and graph name only views that are there.
struct TilingData {
  core::CameraViews cameraViews;
  std::vector<core::TrackPoint> tracks;
  core::GraphCameras graphCameras;
};

/// The files that keep the data between runs, in a reconstruction's folder.
struct TilingDataFiles {
  explicit TilingDataFiles(const Path& folder)
      : cameraViewsPath(folder / "cameraViews.bin"),
        tracksPath(folder / "tracks.bin"),
        pairsPath(folder / "pairs.bin") {}

  std::array<Path, 3> All() const { return {cameraViewsPath, tracksPath, pairsPath}; }
  /// Whether each of them exists and was written after the document.
  bool AreNewerThan(const Path& document) const;

  Path cameraViewsPath;
  Path tracksPath;
  Path pairsPath;
};

/// Works the data out and writes the files. None when the block cannot be read, has geographic
/// photos but no origin, or a file cannot be written.
std::optional<TilingData> CreateData(AeroTriangulation& block, const TilingDataFiles& files);

/// None when a file cannot be read, or the three do not belong together.
std::optional<TilingData> LoadData(const TilingDataFiles& files);

}  // namespace quiltmere::master
