#include <algorithm>
#include <cmath>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <quiltmereSDK/LinearRing2D.h>

namespace quiltmereSDK {

void LinearRing2D::AppendPoint(const Point2D& point) { points.push_back(point); }

void LinearRing2D::Close() {
  if (!points.empty() && points.front() != points.back()) points.push_back(points.front());
}

bool LinearRing2D::IsClockwise() const {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  LinearRing2D open = *this;
  open.RemoveDuplicatePoints();
  if (open.points.size() < 3) return false;

  std::vector<Kernel::Point_2> corners;
  corners.reserve(open.points.size());
  for (const Point2D& point : open.points) {
    // Exact arithmetic cannot hold such a point, and no simple ring passes through one.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return true;
    corners.emplace_back(point.x, point.y);
  }
  return !CGAL::is_simple_2(corners.begin(), corners.end(), Kernel()) ||
         CGAL::orientation_2(corners.begin(), corners.end(), Kernel()) == CGAL::CLOCKWISE;
}

void LinearRing2D::RemoveDuplicatePoints() {
  if (points.size() < 2) return;
  // A last copy of the first point merges with any that end the ring, and takes them with it.
  points.push_back(points.front());
  points.erase(std::unique(points.begin(), points.end()) - 1, points.end());
}

void LinearRing2D::Reset() { points.clear(); }

}  // namespace quiltmereSDK
