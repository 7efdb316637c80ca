#pragma once

#include <vector>

#include <boost/optional.hpp>
#include <quiltmereSDK/Export.h>
#include <quiltmereSDK/LinearRing2D.h>

namespace quiltmereSDK {

/// An area in the plane: an outline, and any number of holes. A polygon that has been moved from
/// is empty.
class QUILTMERE_API Polygon2D {
 public:
  /// The polygon grown by `distance`, with closed rings and corners rounded by eight segments to
  /// the quarter circle. Holes of fewer than three points are ignored. A distance of zero or less
  /// gives an unchanged copy.
  ///
  /// None when the outline has fewer than three points, a ring is closed after only two, a number
  /// is not finite, or the result is not a single polygon.
  boost::optional<Polygon2D> Buffer(double distance) const;

  /// Closes every ring; see `LinearRing2D::Close`.
  void Close();

  /// Applies `LinearRing2D::RemoveDuplicatePoints` to every ring. Rings that become empty stay.
  void RemoveDuplicatePoints();

  /// Empties the outline and removes the holes.
  void Reset();

  /// The outline.
  const LinearRing2D& GetExternalRing() const { return externalRing_; }
  /// The outline, for editing.
  LinearRing2D& GetExternalRing() { return externalRing_; }

  /// The holes.
  const std::vector<LinearRing2D>& GetInternalRings() const { return internalRings_; }
  /// The holes, for editing.
  std::vector<LinearRing2D>& GetInternalRings() { return internalRings_; }

 private:
  LinearRing2D externalRing_;
  std::vector<LinearRing2D> internalRings_;
};

}  // namespace quiltmereSDK
