#pragma once

#include <Eigen/Core>

#include "foundation/platform/Path.h"

// Web pages that show a production. Each gets a copy of the browser libraries in "resources" beside
// the executable, as far as they are there. A failure is logged, and leaves the production usable.

namespace quiltmere::production {

/// What the camera flies to.
struct ViewerTarget {
  /// Longitude and latitude in degrees, and height.
  Eigen::Vector3d centre;
  double radius;
};

/// The folder "Cesium", which shows "3dtiles.json".
void writeCesiumViewer(const Path& productionFolder, const ViewerTarget& target);

/// The folder "S3M_JS", which shows "3dtiles.scp".
void writeS3MViewer(const Path& productionFolder, const ViewerTarget& target);

}  // namespace quiltmere::production
