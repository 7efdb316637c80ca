#pragma once

#include <quiltmereSDK/Rgb.h>

#include "core/geometry/GeometryTree.h"
#include "foundation/text/TreeLists.h"

// Values that task definitions and scene descriptions write in forms of their own.

namespace quiltmere::production {

/// "maxx", "maxy", "maxz", "minx", "miny", "minz".
inline void addExtent(Tree& parent, std::string_view key, const quiltmereSDK::BoundingBox3D& box) {
  Tree& node = addChild(parent, key);
  for (int axis = 0; axis < 3; ++axis)
    addTreeValue(node, concat("max", "xyz"[axis]), box.max[axis]);
  for (int axis = 0; axis < 3; ++axis)
    addTreeValue(node, concat("min", "xyz"[axis]), box.min[axis]);
}

inline void addUntexturedColor(Tree& parent, const quiltmereSDK::Rgb<std::uint8_t>& color) {
  addTreeValue(parent, "UnTexturedColor.Red", color.red);
  addTreeValue(parent, "UnTexturedColor.Green", color.green);
  addTreeValue(parent, "UnTexturedColor.Blue", color.blue);
}

inline void addClipPolygons(Tree& parent, const std::vector<quiltmereSDK::Polygon2D>& polygons) {
  addTreeValues(parent, {"ClipPolygons", "Polygon"}, polygons);
}

/// The significant digits of a number in a scene file or viewer that is written as plain text.
constexpr int kSceneDigits = 10;

inline std::string joinCoordinates(const Eigen::Vector3d& point, std::string_view between) {
  return concat(formatGeneral(point.x(), kSceneDigits), between,
                formatGeneral(point.y(), kSceneDigits), between,
                formatGeneral(point.z(), kSceneDigits));
}

}  // namespace quiltmere::production
