#include "master/report/HeightHoles.h"

#include <cmath>
#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace quiltmere::master {
namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;
using Point = Kernel::Point_2;

double interpolate(const Raster<double>& heights, const Triangulation::Face& face,
                   const Point& at) {
  double weighted = 0;
  double total = 0;
  for (int corner = 0; corner < 3; ++corner) {
    const Point& cell = face.vertex(corner)->point();
    const double weight = CGAL::area(face.vertex(Triangulation::ccw(corner))->point(),
                                     face.vertex(Triangulation::cw(corner))->point(), at);
    weighted += weight * heights(static_cast<int>(cell.x()), static_cast<int>(cell.y()));
    total += weight;
  }
  return weighted / total;
}

}  // namespace

void FillHeightHoles(Raster<double>& heights) {
  std::vector<Point> known;
  std::vector<Point> holes;
  for (int i = 0; i < heights.width(); ++i) {
    for (int j = 0; j < heights.height(); ++j)
      (std::isnan(heights(i, j)) ? holes : known).emplace_back(i, j);
  }
  if (holes.empty()) return;
  const Triangulation triangulation(known.begin(), known.end());
  if (triangulation.dimension() < 2) return;

  Triangulation::Face_handle face;
  for (const Point& hole : holes) {
    Triangulation::Locate_type where{};
    int edge = 0;
    face = triangulation.locate(hole, where, edge, face);
    if (where == Triangulation::EDGE && triangulation.is_infinite(face))
      face = face->neighbor(edge);
    if (triangulation.is_infinite(face)) continue;
    heights(static_cast<int>(hole.x()), static_cast<int>(hole.y())) =
        interpolate(heights, *face, hole);
  }
}

}  // namespace quiltmere::master
