#pragma once

#include <Eigen/Core>
#include <boost/optional.hpp>

#include "master/photo/Coefficients.h"

// The lens parameters that photo groups and the camera database share.

namespace quiltmere::master {

/// K1, K2, K3 (radial), P1, P2 (tangential), and the direction flag Dir.
using Distortion = Eigen::Matrix<double, 6, 1>;
/// P0 to P4.
using FisheyeDistortion = Eigen::Matrix<double, 5, 1>;

inline constexpr CoefficientKeys<Distortion> kDistortionKeys{{"K1", "K2", "K3", "P1", "P2", "Dir"}};
inline constexpr CoefficientKeys<FisheyeDistortion> kFisheyeDistortionKeys{
    {"P0", "P1", "P2", "P3", "P4"}};
inline constexpr CoefficientKeys<Eigen::Matrix2d> kFisheyeFocalKeys{{"M00", "M01", "M10", "M11"}};
inline constexpr CoefficientKeys<Eigen::Vector2d> kPrincipalPointKeys{
    {"PrincipalPointX", "PrincipalPointY"}};

/// Absent without a child at `key`. Missing coefficients are those of an equidistant lens: P1 is 1
/// and the others are 0.
inline boost::optional<FisheyeDistortion> readFisheyeDistortion(const Tree& parent,
                                                                std::string_view key) {
  return kFisheyeDistortionKeys.ReadChildWithDefaults(parent, key, FisheyeDistortion::Unit(1));
}

inline void writeFisheyeDistortion(Tree& parent, std::string_view key,
                                   const boost::optional<FisheyeDistortion>& distortion) {
  kFisheyeDistortionKeys.WriteChild(parent, key, distortion);
}

}  // namespace quiltmere::master
