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

bool hasHeight(const Raster<double>& heights, int i, int j) {
  return i >= 0 && j >= 0 && i < heights.width() && j < heights.height() &&
         !std::isnan(heights(i, j));
}

/// Inserts the cells that have a height and border on a cell without one, or on the grid's edge,
/// taken column by column and inserted as the triangulation inserts a range, in spatial order.
///
/// The triangles over the holes are those of the triangulation of every cell with a height, which
/// would take some 130 bytes a cell. A triangle of grid points that holds another grid point has a
/// circumradius above half a cell's diagonal, and then each corner has a side neighbour strictly
/// inside its circle; the triangle being Delaunay, that neighbour has no height. So the corners of
/// every triangle that holds a hole are such border cells, and leaving out the others, which lie in
/// none of the circles, removes none of those triangles. The triangulation breaks ties among
/// cocircular cells by the order of the points alone, so the same triangles are chosen whichever
/// cells are left out. The hull stays the same: its corners border the outside.
void insertBorderCells(const Raster<double>& heights, Triangulation& triangulation) {
  std::vector<Point> border;
  for (int i = 0; i < heights.width(); ++i) {
    for (int j = 0; j < heights.height(); ++j) {
      if (!std::isnan(heights(i, j)) &&
          (!hasHeight(heights, i - 1, j) || !hasHeight(heights, i + 1, j) ||
           !hasHeight(heights, i, j - 1) || !hasHeight(heights, i, j + 1))) {
        border.emplace_back(i, j);
      }
    }
  }
  CGAL::spatial_sort(border.begin(), border.end(), triangulation.geom_traits());
  Triangulation::Face_handle face;
  for (const Point& cell : border) face = triangulation.insert(cell, face)->face();
}

}  // namespace

void FillHeightHoles(Raster<double>& heights) {
  const double* const first = heights.pixels();
  if (std::none_of(first, first + heights.pixelCount(), [](double h) { return std::isnan(h); })) {
    return;
  }
  Triangulation triangulation;
  insertBorderCells(heights, triangulation);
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
