#pragma once

#include <cstdint>

// The enumerations of `ATOptions`, which also offers each under its own name, as in
// `ATOptions::DenseLevel`. A value without a name is stored and returned unchanged.

namespace quiltmereSDK {

/// What an aerotriangulation does with one kind of parameter.
enum class AdjustKeepStatus : std::int32_t {
  /// Starts from the block's value and refines it.
  Adjust = 0,
  /// Holds the block's value.
  Keep = 1,
  /// Finds the value anew.
  Compute = 2,
};

/// How many key points are sought in each photo.
enum class DenseLevel : std::int32_t {
  /// 10,000.
  Normal = 0,
  /// 20,000.
  High = 1,
};

/// How an aerotriangulation places, turns and scales the block.
enum class PositionMode : std::int32_t {
  /// In any frame.
  Arbitrary = 0,
  /// In any frame whose Z axis points up.
  Vertical = 1,
  /// The finished block is moved as a whole onto the photos' recorded positions.
  RigidFromGPS = 2,
  /// The photos' recorded positions take part in the adjustment.
  AdjustFromGPS = 3,
  /// The control points take part in the adjustment.
  AdjustFromControlPoint = 4,
  /// The finished block is moved as a whole onto the control points.
  RigidFromControlPoint = 5,
};

/// How the matching of photo pairs is divided among engines.
enum class PairsPerTaskMode : std::int32_t {
  /// One task matches all pairs.
  Unlimited = 0,
  /// A task matches at most 8,192 pairs.
  Limited = 1,
};

/// How the photo pairs to match are chosen. The number reaches the engines unchanged, and they
/// define the other values.
enum class PairSelectionsMode : std::int32_t {
  /// The choice of new options.
  Default = 0,
};

/// The kind of survey that the photos come from. The number reaches the engines unchanged, and they
/// define the other values.
enum class OriginDataType : std::int32_t {
  /// The kind of new options.
  Default = 0,
  /// Each photo is matched with 5 neighbours, or with 10 at `DenseLevel::High`.
  Sequence = 3,
};

}  // namespace quiltmereSDK
