#pragma once

#include <vector>

#include <quiltmereSDK/Export.h>
#include <quiltmereSDK/Polyline3D.h>

namespace quiltmereSDK {

/// A list of paths through space, such as the way a scanner took.
class QUILTMERE_API MultiPolyline3D {
 public:
  /// An empty list.
  MultiPolyline3D() = default;
  /// Copies every polyline.
  MultiPolyline3D(const MultiPolyline3D&) = default;
  /// Takes the polylines of `other`, leaving it empty.
  MultiPolyline3D(MultiPolyline3D&& other) noexcept = default;
  /// Copies every polyline.
  MultiPolyline3D& operator=(const MultiPolyline3D&) = default;
  /// Takes the polylines of `other`, leaving it empty. Assigning a list to itself does nothing.
  MultiPolyline3D& operator=(MultiPolyline3D&& other) noexcept;

  /// Adds a polyline of at least three points; a shorter one is dropped.
  void AppendPolyline(Polyline3D polyline);

  /// Removes all polylines.
  void Clear();

  /// Whether there is no polyline.
  bool IsEmpty() const;

  /// The polylines, in order.
  const std::vector<Polyline3D>& GetPolylines() const { return polylines_; }
  /// The polylines, for editing. What is added this way may have any number of points.
  std::vector<Polyline3D>& GetPolylines() { return polylines_; }

 private:
  std::vector<Polyline3D> polylines_;
};

}  // namespace quiltmereSDK
