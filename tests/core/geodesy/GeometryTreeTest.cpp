/*
 * Checks the XML form of geometry values in both directions. expectForm writes a value, compares
 * it with a literal document, reads that document and writes the result again, so one call covers
 * writer and reader. The last test feeds damaged documents to the reader and checks how far the
 * damage spreads.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/geometry/GeometryTree.h"
#include "foundation/text/TreeText.h"

namespace quiltmere::core {
namespace {

using namespace quiltmereSDK;

Tree documentOf(const std::string& content) { return parseXml("<V>" + content + "</V>").value(); }

// The element is named V, as in documentOf, so that both documents can be compared as text.
template <class Value>
std::string written(const Value& value) {
  Tree document;
  addTreeValue(document, "V", value);
  return formatXml(document);
}

/// The value is written as `content`, and what is read from that is written the same again.
template <class Value>
void expectForm(const Value& value, const std::string& content) {
  // Parsing the literal and formatting it again removes differences of layout from the comparison.
  const Tree document = documentOf(content);
  EXPECT_EQ(written(value), formatXml(document));
  Value read;
  EXPECT_TRUE(readTreeValue(document, "V", read));
  // The comparison is between texts, not values: empty parts are not written, so what is read may
  // hold fewer rings than the original.
  EXPECT_EQ(written(read), formatXml(document));
}

TEST(GeometryTree, PolygonsKeepTheirHolesBesideAnEmptyOne) {
  Polygon2D flat;
  // 0.1 is written with 17 significant digits, enough for a double to be read back exactly.
  flat.GetExternalRing().points = {{0.1, 2}, {3, 4}};
  // The empty first hole leaves no element behind.
  flat.GetInternalRings() = {{}, {{{5, 6}}}};
  expectForm(flat,
             "<ExternalRing><LinearRing2D><Points><X>0.10000000000000001</X><Y>2</Y></Points>"
             "<Points><X>3</X><Y>4</Y></Points></LinearRing2D></ExternalRing>"
             "<InternalRings><InternalRing><LinearRing2D><Points><X>5</X><Y>6</Y></Points>"
             "</LinearRing2D></InternalRing></InternalRings>");

  const std::string ring = "<LinearRing3D><Points><X>1</X><Y>2</Y><Z>3</Z></Points></LinearRing3D>";
  const std::string outline = "<ExternalRing>" + ring + "</ExternalRing>";
  const LinearRing3D points = {Eigen::Vector3d(1, 2, 3)};
  // If the holes are all empty, the InternalRings element is left out as well.
  expectForm(Polygon3D{points, {LinearRing3D()}}, outline);
  expectForm(Polygon3D{points, {points, {}}},
             outline + "<InternalRings><InternalRing>" + ring + "</InternalRing></InternalRings>");
}

TEST(GeometryTree, PathsAndBoxesHaveTheirStoredForms) {
  MultiPolyline3D lines;
  lines.GetPolylines().resize(2);
  lines.GetPolylines()[1].AppendPoint({1, 2, 3});
  expectForm(lines,
             "<Polylines><Polyline><Polyline3D><Points><X>1</X><Y>2</Y><Z>3</Z></Points>"
             "</Polyline3D></Polyline></Polylines>");
  // Positions and times are separate lists, and their lengths may differ: one position and two
  // times here. The coordinates are in lower case, unlike those of Points.
  expectForm(Trajectory{{7, 8}, {Eigen::Vector3d(1, 2, 3)}},
             "<Positions><Position><x>1</x><y>2</y><z>3</z></Position></Positions>"
             "<Times><Time>7</Time><Time>8</Time></Times>");
  expectForm(Trajectory(), "");
  expectForm(
      BoundingBox3D({1, 2, 3}, {4, 5, 6}),
      "<MinX>1</MinX><MinY>2</MinY><MinZ>3</MinZ><MaxX>4</MaxX><MaxY>5</MaxY><MaxZ>6</MaxZ>");
}

TEST(GeometryTree, DamageEmptiesOnlyTheListItIsIn) {
  // The unknown element Note does no harm.
  const std::string good = "<LinearRing2D><Note/><Points><X>1</X><Y>2</Y></Points></LinearRing2D>";
  // The second point lacks its Y, which makes the whole list of points unusable.
  const std::string bad =
      "<LinearRing2D><Points><X>1</X><Y>2</Y></Points><Points><X>1</X></Points></LinearRing2D>";
  Polygon2D polygon;
  // One damaged hole discards the good one beside it, but the outline survives and the read
  // succeeds.
  EXPECT_TRUE(readTreeValue(
      documentOf("<ExternalRing>" + good + "</ExternalRing><InternalRings><InternalRing>" + good +
                 "</InternalRing><InternalRing>" + bad + "</InternalRing></InternalRings>"),
      "V", polygon));
  EXPECT_EQ(polygon.GetExternalRing().points.size(), 1u);
  EXPECT_TRUE(polygon.GetInternalRings().empty());
  // Without a usable outline the read fails. The points from the read before must be gone too.
  EXPECT_FALSE(readTreeValue(documentOf("<ExternalRing>" + bad + "</ExternalRing>"), "V", polygon));
  EXPECT_TRUE(polygon.GetExternalRing().points.empty());

  Trajectory trajectory;
  // A position without coordinates still counts as one, while a time that is no number empties the
  // times alone.
  EXPECT_TRUE(readTreeValue(
      documentOf("<Positions><Position/></Positions><Times><Time>1</Time><Time>x</Time></Times>"),
      "V", trajectory));
  EXPECT_EQ(trajectory.positions.size(), 1u);
  EXPECT_TRUE(trajectory.times.empty());

  // The box starts with values to show the difference between a bad element and an absent one: the
  // unreadable MinX becomes NaN, MaxY is replaced by 9, and the absent MaxX and MaxZ keep 4 and 6.
  BoundingBox3D box({1, 2, 3}, {4, 5, 6});
  EXPECT_TRUE(getBoundingBox(documentOf("<MinX>x</MinX><MaxY>9</MaxY>"), "V", box));
  EXPECT_TRUE(std::isnan(box.min.x()));
  EXPECT_EQ(box.max, Eigen::Vector3d(4, 9, 6));
}

}  // namespace
}  // namespace quiltmere::core
