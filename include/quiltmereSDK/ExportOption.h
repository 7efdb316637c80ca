#pragma once

#include <string>

#include <quiltmereSDK/ImageOrientation.h>

namespace quiltmereSDK {

/// What AeroTriangulation::ExportAT writes.
struct ExportOption {
  /// The system, as an EPSG code or WKT, in which a geographic block's coordinates are written.
  /// Empty means "EPSG:4978".
  std::string srsDefinition;
  /// Whether the tie points are written.
  bool exportTiePoints = false;
  /// Whether each photo's recorded position, or else its adjusted pose, is written as metadata.
  bool exportPoseMetadata = false;
  /// The camera axes for which rotations are written. It also chooses their form: omega, phi and
  /// kappa for `XRightYUp`; yaw, pitch and roll for `XLeftYDown`; otherwise a matrix.
  ImageOrientation orientation = ImageOrientation::XRightYDown;
};

}  // namespace quiltmereSDK
