#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <quiltmereSDK/ControlPointCategory.h>

namespace quiltmere::core {

/// Where a point appears in one view.
struct Measurement {
  Measurement() = default;
  Measurement(std::int32_t view, const Eigen::Vector2d& distortedPixel)
      : viewId(view), pixel(distortedPixel) {}

  /// The image feature behind the measurement; -1 when it was made by hand.
  std::int32_t featureIndex = -1;
  std::int32_t viewId = -1;
  /// In the photo as taken. Unaligned, which saves a quarter of a block's most numerous record.
  Eigen::Matrix<double, 2, 1, Eigen::DontAlign> pixel = Eigen::Vector2d::Zero();
};

/// A track: a point of the scene, with its measurements.
struct CalibrationPoint {
  /// The positions in `flags`.
  enum Flag { kRed, kGreen, kBlue, kUsed };

  bool IsUsed() const { return flags[kUsed] != 0; }

  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  std::vector<Measurement> measurements;
  std::array<std::uint8_t, 4> flags = {0, 0, 0, 1};
};

using quiltmereSDK::ControlPointCategory;

/// A surveyed point. Its position is in its own reference system, not in the calibration's frame,
/// and files do not hold its use flag.
struct CalibrationControlPoint : CalibrationPoint {
  /// Empty when the point has no reference system.
  std::string srsDefinition;
  std::wstring name;
  ControlPointCategory category = ControlPointCategory::Full;
  double horizontalPrecision = 0;
  double verticalPrecision = 0;
  /// A check point judges the adjustment and takes no part in it.
  bool checkPoint = false;
};

}  // namespace quiltmere::core
