#pragma once

#include <cstdint>

namespace quiltmereSDK {

/// The kind of work in an engine's task. A list of kinds is an engine's capabilities.
///
/// Engines may know kinds that are not named here; their numbers pass through unchanged.
enum class TaskType : std::int32_t {
  /// No work: the task only marks a point that others wait for.
  None = 0,
  /// The first task of an aerotriangulation, which adds the four kinds below to its job.
  AeroTriangulation = 1,
  /// Finds the features of photos.
  FeatureExtraction = 2,
  /// Finds the pairs of photos that are worth matching.
  ImageSimilarity = 3,
  /// Matches the features of pairs of photos.
  FeatureMatching = 4,
  /// Adjusts the cameras and tie points of a block.
  Adjustment = 5,
  /// Produces one tile of a production.
  Production = 6,
  /// Renders or merges parts of an orthophoto and surface model (DOM/DSM).
  Raster = 7,
};

}  // namespace quiltmereSDK
