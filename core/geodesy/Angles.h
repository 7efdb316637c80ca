/*
 * Converts angles between degrees and radians; 90 degrees become about 1.5708.
 */
#pragma once

namespace quiltmere::core {

constexpr double kPi = 3.141592653589793;

constexpr double toRadians(double degrees) { return degrees * kPi / 180; }
constexpr double toDegrees(double radians) { return radians * 180 / kPi; }

}  // namespace quiltmere::core
