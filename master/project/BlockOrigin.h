#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>

// The origin of a block's east-north-up frame is a latitude and a longitude, in degrees.

namespace quiltmere::master {

/// As "22.54305,114.0579395", to 10 significant digits.
std::string formatOrigin(const Eigen::Vector2d& origin);

/// The two numbers that such a text begins with.
boost::optional<Eigen::Vector2d> parseOrigin(const std::string& text);

/// The place below the mean of earth-centred points, to about a metre. Points that are not finite
/// do not count; none when no point does.
boost::optional<Eigen::Vector2d> originBelow(const std::vector<Eigen::Vector3d>& pointsInEcef);

}  // namespace quiltmere::master
