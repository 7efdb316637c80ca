/*
 * Converts points, rings, polylines, polygons, boxes and trajectories to and from nodes of a
 * document tree. The larger forms rest on the smaller: a polygon hands its rings to the ring
 * functions, and these hand each point to the point functions. Reader and writer of a list or box
 * share the key constants, so changing one changes both directions and leaves existing documents
 * unreadable under the new key. Internal rings and polylines without points are dropped on
 * writing, because one of them would cost the reader the whole list.
 */
#include "core/geometry/GeometryTree.h"

#include "foundation/text/TreeLists.h"

namespace quiltmere::core {
namespace {

using quiltmereSDK::BoundingBox3D;
using quiltmereSDK::LinearRing2D;
using quiltmereSDK::MultiPolyline3D;
using quiltmereSDK::Point2D;
using quiltmereSDK::Polygon2D;
using quiltmereSDK::Polyline3D;
using quiltmereSDK::Trajectory;

// In each pair the first key names the child that holds the list, and the second names its
// repeated items.
constexpr ListKeys kRing2DPoints = {"LinearRing2D", "Points"};
constexpr ListKeys kRing3DPoints = {"LinearRing3D", "Points"};
constexpr ListKeys kPolylinePoints = {"Polyline3D", "Points"};
constexpr ListKeys kInternalRings = {"InternalRings", "InternalRing"};
constexpr ListKeys kPolylines = {"Polylines", "Polyline"};
constexpr ListKeys kPositions = {"Positions", "Position"};
constexpr ListKeys kTimes = {"Times", "Time"};
constexpr char kExternalRing[] = "ExternalRing";
// Indexed by axis like the vectors of a box, so entry 0 has to stay X, 1 Y and 2 Z.
constexpr const char* kMinKeys[] = {"MinX", "MinY", "MinZ"};
constexpr const char* kMaxKeys[] = {"MaxX", "MaxY", "MaxZ"};

// These overloads must stand before `addLinesWithPoints`: argument-dependent lookup does not
// search this namespace for the ring and polyline types, so the template would not find later
// ones.
bool hasPoints(const LinearRing2D& ring) { return !ring.points.empty(); }
bool hasPoints(const LinearRing3D& ring) { return !ring.empty(); }
bool hasPoints(const Polyline3D& polyline) { return !polyline.points.empty(); }

template <class Line, class Writer>
void addLinesWithPoints(Tree& node, ListKeys keys, const std::vector<Line>& lines, Writer write) {
  // Holds pointers into `lines`, so filtering copies no points. Of three rings with 5, 0 and 4
  // points, the first and third are written, in that order.
  std::vector<const Line*> kept;
  for (const Line& line : lines) {
    if (hasPoints(line)) kept.push_back(&line);
  }
  addTreeValues(node, keys, kept, [&](Tree& item, const Line* line) { write(item, *line); });
}

template <class Ring, class Reader>
bool readRings(const Tree& node, Ring& external, std::vector<Ring>& internal, Reader read) {
  const Tree* outline = findChild(node, kExternalRing);
  // Without a readable outline the function ends here, before `internal` is touched, so the caller
  // may still find older holes in it.
  if (!outline || !read(*outline, external)) return false;
  // The result is dropped because a polygon without holes has no such list, and that must not make
  // the reading fail.
  readTreeValues(node, kInternalRings, internal, read);
  return true;
}

template <class Ring, class Writer>
void writeRings(Tree& node, const Ring& external, const std::vector<Ring>& internal, Writer write) {
  // The outline is not filtered as the holes are: an empty one still gets its node, but no points
  // below it, so reading that polygon back gives false.
  write(addChild(node, kExternalRing), external);
  addLinesWithPoints(node, kInternalRings, internal, write);
}

}  // namespace

bool readPoint2D(const Tree& node, Point2D& point) {
  // X is stored before Y is tried: a node with X = 4 and no Y gives false, yet leaves 4 in
  // `point.x`.
  return readTreeValue(node, "X", point.x) && readTreeValue(node, "Y", point.y);
}

void writePoint2D(Tree& node, const Point2D& point) {
  addTreeValue(node, "X", point.x);
  addTreeValue(node, "Y", point.y);
}

bool readPoint3D(const Tree& node, Eigen::Vector3d& point) {
  return readTreeValue(node, "X", point.x()) && readTreeValue(node, "Y", point.y()) &&
         readTreeValue(node, "Z", point.z());
}

void writePoint3D(Tree& node, const Eigen::Vector3d& point) {
  writePoint2D(node, {point.x(), point.y()});
  addTreeValue(node, "Z", point.z());
}

bool readBoundingBox(const Tree& node, BoundingBox3D& box) {
  for (int axis = 0; axis < 3; ++axis) {
    readTreeValue(node, kMinKeys[axis], box.min[axis]);
    readTreeValue(node, kMaxKeys[axis], box.max[axis]);
  }
  return true;
}

void writeBoundingBox(Tree& node, const BoundingBox3D& box) {
  // Two loops put all minima before the maxima. The reader looks each bound up by key and does not
  // depend on this order.
  for (int axis = 0; axis < 3; ++axis) addTreeValue(node, kMinKeys[axis], box.min[axis]);
  for (int axis = 0; axis < 3; ++axis) addTreeValue(node, kMaxKeys[axis], box.max[axis]);
}

bool readLinearRing2D(const Tree& node, LinearRing2D& ring) {
  return readTreeValues(node, kRing2DPoints, ring.points, readPoint2D);
}

void writeLinearRing2D(Tree& node, const LinearRing2D& ring) {
  addTreeValues(node, kRing2DPoints, ring.points, writePoint2D);
}

bool readLinearRing3D(const Tree& node, LinearRing3D& ring) {
  return readTreeValues(node, kRing3DPoints, ring, readPoint3D);
}

void writeLinearRing3D(Tree& node, const LinearRing3D& ring) {
  addTreeValues(node, kRing3DPoints, ring, writePoint3D);
}

bool readPolyline3D(const Tree& node, Polyline3D& polyline) {
  return readTreeValues(node, kPolylinePoints, polyline.points, readPoint3D);
}

void writePolyline3D(Tree& node, const Polyline3D& polyline) {
  addTreeValues(node, kPolylinePoints, polyline.points, writePoint3D);
}

bool readPolygon2D(const Tree& node, Polygon2D& polygon) {
  return readRings(node, polygon.GetExternalRing(), polygon.GetInternalRings(), readLinearRing2D);
}

void writePolygon2D(Tree& node, const Polygon2D& polygon) {
  writeRings(node, polygon.GetExternalRing(), polygon.GetInternalRings(), writeLinearRing2D);
}

bool readPolygon3D(const Tree& node, Polygon3D& polygon) {
  return readRings(node, polygon.externalRing, polygon.internalRings, readLinearRing3D);
}

void writePolygon3D(Tree& node, const Polygon3D& polygon) {
  writeRings(node, polygon.externalRing, polygon.internalRings, writeLinearRing3D);
}

bool readMultiPolyline3D(const Tree& node, MultiPolyline3D& polylines) {
  // The result is dropped since a collection without polylines is written without this list, and
  // reading it back must succeed.
  readTreeValues(node, kPolylines, polylines.GetPolylines(), readPolyline3D);
  return true;
}

void writeMultiPolyline3D(Tree& node, const MultiPolyline3D& polylines) {
  addLinesWithPoints(node, kPolylines, polylines.GetPolylines(), writePolyline3D);
}

bool readTrajectory(const Tree& node, Trajectory& trajectory) {
  // No item function is passed here, so the items take the default form of their type, not that of
  // `readPoint3D`. The writer has to match.
  readTreeValues(node, kPositions, trajectory.positions);
  readTreeValues(node, kTimes, trajectory.times);
  return true;
}

void writeTrajectory(Tree& node, const Trajectory& trajectory) {
  addTreeValues(node, kPositions, trajectory.positions);
  addTreeValues(node, kTimes, trajectory.times);
}

}  // namespace quiltmere::core
