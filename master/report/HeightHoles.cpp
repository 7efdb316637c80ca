#include "master/report/HeightHoles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/spatial_sort.h>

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

/// The cells that have a height, taken column by column and inserted as the triangulation inserts a
/// range, in spatial order; but sorted where they lie, where a range would be sorted in a copy.
void insertKnownCells(const Raster<double>& heights, Triangulation& triangulation) {
  std::vector<Point> known;
  for (int i = 0; i < heights.width(); ++i) {
    for (int j = 0; j < heights.height(); ++j) {
      if (!std::isnan(heights(i, j))) known.emplace_back(i, j);
    }
  }
  CGAL::spatial_sort(known.begin(), known.end(), triangulation.geom_traits());
  Triangulation::Face_handle face;
  for (const Point& cell : known) face = triangulation.insert(cell, face)->face();
}

}  // namespace

void FillHeightHoles(Raster<double>& heights) {
  const double* const first = heights.pixels();
  if (std::none_of(first, first + heights.pixelCount(), [](double h) { return std::isnan(h); })) {
    return;
  }
  Triangulation triangulation;
  insertKnownCells(heights, triangulation);
  if (triangulation.dimension() < 2) return;

  Triangulation::Face_handle face;
  for (int i = 0; i < heights.width(); ++i) {
    for (int j = 0; j < heights.height(); ++j) {
      if (!std::isnan(heights(i, j))) continue;
      const Point hole(i, j);
      Triangulation::Locate_type where{};
      int edge = 0;
      face = triangulation.locate(hole, where, edge, face);
      if (where == Triangulation::EDGE && triangulation.is_infinite(face))
        face = face->neighbor(edge);
      if (triangulation.is_infinite(face)) continue;
      heights(i, j) = interpolate(heights, *face, hole);
    }
  }
}

}  // namespace quiltmere::master
