/*
 * Appends, clears and moves a list of polylines; one that fails `IsValid` is dropped silently on
 * appending.
 */
#include <utility>

#include <quiltmereSDK/MultiPolyline3D.h>

namespace quiltmereSDK {

MultiPolyline3D& MultiPolyline3D::operator=(MultiPolyline3D&& other) noexcept {
  // The exchange leaves `other` empty, and the list survives assignment to itself.
  polylines_ = std::exchange(other.polylines_, {});
  return *this;
}

void MultiPolyline3D::AppendPolyline(Polyline3D polyline) {
  if (polyline.IsValid()) polylines_.emplace_back().points = std::move(polyline.points);
}

void MultiPolyline3D::Clear() { polylines_.clear(); }

bool MultiPolyline3D::IsEmpty() const { return polylines_.empty(); }

}  // namespace quiltmereSDK
