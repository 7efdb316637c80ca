#pragma once

namespace quiltmereSDK {

/// A point in the plane.
struct Point2D {
  /// The coordinate to the right: easting or longitude on a map.
  double x = 0;
  /// The coordinate upwards: northing or latitude on a map.
  double y = 0;
};

/// Exact equality. A point with a NaN coordinate equals none, not even itself.
inline bool operator==(const Point2D& a, const Point2D& b) { return a.x == b.x && a.y == b.y; }
/// The opposite of `==`.
inline bool operator!=(const Point2D& a, const Point2D& b) { return !(a == b); }

}  // namespace quiltmereSDK
