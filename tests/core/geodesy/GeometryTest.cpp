/*
 * Checks the plane and space geometry types: closing and cleaning rings, orientation, buffering,
 * bounding boxes and the moving of polylines. Tables list degenerate rings next to ordinary ones,
 * since the results for empty, collinear or non-finite input are part of what callers get. Areas
 * of buffered polygons are measured by a separate shoelace sum.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <quiltmereSDK/MultiPolyline3D.h>
#include <quiltmereSDK/Polygon2D.h>

#include "core/geodesy/Angles.h"
#include "core/geometry/Polygon3D.h"

namespace quiltmereSDK {
namespace {

using Eigen::Vector3d;
using Points = std::vector<Point2D>;

constexpr Point2D kA{0, 0}, kB{1, 0}, kC{1, 1}, kD{0, 1};

Polygon2D polygonOf(const Points& outline, const std::vector<LinearRing2D>& holes = {}) {
  Polygon2D polygon;
  polygon.GetExternalRing().points = outline;
  polygon.GetInternalRings() = holes;
  return polygon;
}

// The shoelace sum adds no closing edge, so the last point has to repeat the first. Fewer than two
// points give 0.
double areaOfClosed(const LinearRing2D& ring) {
  double doubled = 0;
  for (std::size_t i = 1; i < ring.points.size(); ++i) {
    doubled += ring.points[i - 1].x * ring.points[i].y - ring.points[i].x * ring.points[i - 1].y;
  }
  return std::abs(doubled) / 2;
}

TEST(Polygon2D, ClosesAndDeduplicatesEveryRing) {
  // Only neighbours count as duplicates, so A, B, A, C keeps both A's. The last point is a
  // neighbour of the first, which drops the closing point. A lone point stays, but two equal
  // points leave an empty ring.
  const struct {
    Points given, closed, deduplicated;
  } cases[] = {{{}, {}, {}},
               {{kA}, {kA}, {kA}},
               {{kA, kA}, {kA, kA}, {}},
               {{kA, kB, kA, kC}, {kA, kB, kA, kC, kA}, {kA, kB, kA, kC}},
               {{kA, kA, kB, kB, kC, kA, kA}, {kA, kA, kB, kB, kC, kA, kA}, {kA, kB, kC}}};
  for (const auto& c : cases) {
    Polygon2D closed = polygonOf(c.given, {{c.given}});
    Polygon2D deduplicated = closed;
    closed.Close();
    deduplicated.RemoveDuplicatePoints();
    EXPECT_EQ(closed.GetExternalRing().points, c.closed);
    EXPECT_EQ(closed.GetInternalRings().at(0).points, c.closed);
    EXPECT_EQ(deduplicated.GetExternalRing().points, c.deduplicated);
    EXPECT_EQ(deduplicated.GetInternalRings().at(0).points, c.deduplicated);
  }
}

TEST(Orientation, IsTheSameForRingsInThePlaneAndInSpace) {
  // The results match a signed area that is not above zero, with rings of fewer than three
  // distinct corners answered false beforehand. The collinear ring and the bow tie both have the
  // area 0 and so count as clockwise, as does the ring with a NaN.
  const struct {
    const char* name;
    Points points;
    bool clockwise;
  } cases[] = {{"clockwise", {kA, kD, kB}, true},
               {"clockwise, closed", {kA, kD, kB, kA}, true},
               {"counter-clockwise", {kA, kB, kD}, false},
               {"counter-clockwise, closed", {kA, kB, kB, kD, kA}, false},
               {"two corners", {kA, kB, kA}, false},
               {"one corner", {kA, kA, kA}, false},
               {"collinear", {kA, kB, {2, 0}}, true},
               {"bow tie", {kA, kB, kD, kC}, true},
               {"not finite", {kA, kB, {NAN, 1}}, true}};
  for (const auto& c : cases) {
    quiltmere::core::Polygon3D inSpace;
    for (const Point2D& point : c.points) {
      // The height rises with each point, so the repeated first corner of a closed ring differs
      // from the first in z. The test in the plane has to ignore that.
      inSpace.externalRing.emplace_back(point.x, point.y, inSpace.externalRing.size());
    }
    EXPECT_EQ(LinearRing2D{c.points}.IsClockwise(), c.clockwise) << c.name;
    EXPECT_EQ(inSpace.IsClockwiseXY(), c.clockwise) << c.name;
  }
}

TEST(Polygon2D, BufferGrowsTheOutlineAndShrinksTheHoles) {
  const Polygon2D polygon = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                      {{{kA, kC}}, {{{2, 2}, {8, 2}, {8, 8}, {2, 8}}}});
  const Polygon2D grown = polygon.Buffer(1).value();
  // The four rounded corners add up to one polygon of 32 sides with radius 1, whose area is 32 / 2
  // * sin(2 * pi / 32). The sides add 4 * 10 * 1.
  const double areaOf32Gon = 16 * std::sin(quiltmere::core::kPi / 16);
  EXPECT_NEAR(areaOfClosed(grown.GetExternalRing()), 100 + 40 + areaOf32Gon, 1e-9);
  // The hole of two points encloses nothing and disappears. The other shrinks from 6 by 6 to 4 by
  // 4.
  ASSERT_EQ(grown.GetInternalRings().size(), 1u);
  EXPECT_NEAR(areaOfClosed(grown.GetInternalRings()[0]), 16, 1e-9);

  // A negative distance changes nothing: even the hole of two points is kept.
  const Polygon2D kept = polygon.Buffer(-1).value();
  EXPECT_EQ(kept.GetExternalRing().points, polygon.GetExternalRing().points);
  EXPECT_EQ(kept.GetInternalRings().size(), 2u);
}

TEST(Polygon2D, BufferGivesNothingWhereThereIsNoSinglePolygon) {
  EXPECT_FALSE(polygonOf({kA, kB}).Buffer(0));
  EXPECT_FALSE(polygonOf({kA, kB, kA}).Buffer(1));
  EXPECT_FALSE(polygonOf({kA, kB, kC}).Buffer(NAN));
  EXPECT_FALSE(polygonOf({kA, kB, {NAN, 1}}).Buffer(1));
  // The hole runs across the whole square and leaves two strips, which a buffer of 0.1 does not
  // join again.
  const LinearRing2D cutThrough{{{4, -5}, {6, -5}, {6, 15}, {4, 15}}};
  EXPECT_FALSE(polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {cutThrough}).Buffer(0.1));
}

TEST(BoundingBox, GrowsFromEmptyAndIntersects) {
  Polyline3D line;
  EXPECT_FALSE(line.GetBoundingBox().IsValid());
  line.points = {{1, 2, 3}, {NAN, 0, 9}};
  // The shift is a reference to the line's own first point. It must not change halfway: with (1,
  // 2, 3) the second point gets y = 2 and z = 12, with the doubled value it would get 4 and 15.
  line.Offset(line.points[0]);
  const BoundingBox3D box = line.GetBoundingBox();
  EXPECT_TRUE(box.IsValid());
  // The NaN is left out of x alone; y and z of the same point still count.
  EXPECT_EQ(box.min, Vector3d(2, 2, 6));
  EXPECT_EQ(box.max, Vector3d(2, 4, 12));
  EXPECT_EQ(box.GetMaxLength(), 6);

  // The hole's point lies outside the outline, and the result shows that it counts: the upper
  // bound of 7 in z comes from it.
  const quiltmere::core::Polygon3D polygon{{{0, 3, 0}}, {{{5, 5, 7}}}};
  const BoundingBox3D shared = intersectBoxes(box, polygon.GetBoundingBox());
  EXPECT_EQ(shared.min, Vector3d(2, 3, 6));
  EXPECT_EQ(shared.max, Vector3d(2, 4, 7));
  EXPECT_FALSE(intersectBoxes(box, {{3, 0, 0}, {9, 9, 9}}).IsValid());
}

// What a move leaves behind is the subject here.
// NOLINTBEGIN(performance-move-const-arg,bugprone-use-after-move)
TEST(MultiPolyline3D, DropsShortPolylinesAndMovesAsDocumented) {
  Polyline3D line;
  line.points = {{0, 0, 0}, {1, 1, 1}};
  MultiPolyline3D lines;
  // A polyline of two points is not taken.
  lines.AppendPolyline(line);
  EXPECT_TRUE(lines.IsEmpty());
  line.AppendPoint(line.points[0]);
  lines.AppendPolyline(std::move(line));
  // The move into AppendPolyline leaves the source whole, and the last comparison in this test
  // relies on it.
  EXPECT_EQ(line.points.size(), 3u);

  MultiPolyline3D& same = lines;
  // Moving onto itself must keep the contents, which the next move then hands over.
  lines = std::move(same);
  MultiPolyline3D taken;
  taken = std::move(lines);
  EXPECT_TRUE(lines.IsEmpty());
  EXPECT_EQ(taken.GetPolylines().at(0).points, line.points);
}
// NOLINTEND(performance-move-const-arg,bugprone-use-after-move)

}  // namespace
}  // namespace quiltmereSDK
