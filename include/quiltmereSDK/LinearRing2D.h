#pragma once

#include <vector>

#include <quiltmereSDK/Export.h>
#include <quiltmereSDK/Point2D.h>

namespace quiltmereSDK {

/// An outline in the plane. It may be open, or closed by a last point equal to the first.
/// A ring that has been moved from is empty.
class QUILTMERE_API LinearRing2D {
 public:
  /// Adds a point at the end; it may be one of this ring's own.
  void AppendPoint(const Point2D& point);

  /// Appends the first point, unless the ring is empty or already ends with it.
  void Close();

  /// Whether the ring runs clockwise, with x to the right and y up. The test is exact.
  ///
  /// A ring that crosses, touches or runs back over itself has no orientation and counts as
  /// clockwise. One with fewer than three corners does not.
  bool IsClockwise() const;

  /// Drops every point that equals the one before it, and any at the end that equal the first, so
  /// that a closed ring comes out open. Two or more points that are all equal leave none.
  void RemoveDuplicatePoints();

  /// Removes all points.
  void Reset();

  /// The points, in drawing order.
  std::vector<Point2D> points;
};

}  // namespace quiltmereSDK
