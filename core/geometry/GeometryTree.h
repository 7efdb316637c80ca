#pragma once

#include <string_view>

#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/MultiPolyline3D.h>
#include <quiltmereSDK/Polygon2D.h>
#include <quiltmereSDK/Trajectory.h>

#include "core/geometry/Polygon3D.h"
#include "foundation/text/TreeVectors.h"

// How geometric values are held in documents. The read... and write... functions work on the node
// that holds the value; with this header, `readTreeValue`, `addTreeValue` and the field lists of
// TreeFields.h take these types too. A list without items is not written at all.

namespace quiltmere {
namespace core {

/// "X", "Y" and "Z", the form of points in rings and polylines. Reading stops, false, at the first
/// that is missing or no number. A bare Eigen vector is "x", "y" and "z" instead.
bool readPoint2D(const Tree& node, quiltmereSDK::Point2D& point);
void writePoint2D(Tree& node, const quiltmereSDK::Point2D& point);
bool readPoint3D(const Tree& node, Eigen::Vector3d& point);
void writePoint3D(Tree& node, const Eigen::Vector3d& point);

/// "MinX" to "MaxZ". Always true: a missing one keeps its value, and a bad one becomes NaN.
bool readBoundingBox(const Tree& node, quiltmereSDK::BoundingBox3D& box);
void writeBoundingBox(Tree& node, const quiltmereSDK::BoundingBox3D& box);

/// "Points" items under a child named after the type. False, with no points left, when that child
/// is missing (as it is for an empty value) or a point is bad.
bool readLinearRing2D(const Tree& node, quiltmereSDK::LinearRing2D& ring);
void writeLinearRing2D(Tree& node, const quiltmereSDK::LinearRing2D& ring);
bool readLinearRing3D(const Tree& node, LinearRing3D& ring);
void writeLinearRing3D(Tree& node, const LinearRing3D& ring);
bool readPolyline3D(const Tree& node, quiltmereSDK::Polyline3D& polyline);
void writePolyline3D(Tree& node, const quiltmereSDK::Polyline3D& polyline);

/// "ExternalRing", whose reading decides the result, and "InternalRings". One bad internal ring
/// leaves none, so empty ones are not written.
bool readPolygon2D(const Tree& node, quiltmereSDK::Polygon2D& polygon);
void writePolygon2D(Tree& node, const quiltmereSDK::Polygon2D& polygon);
bool readPolygon3D(const Tree& node, Polygon3D& polygon);
void writePolygon3D(Tree& node, const Polygon3D& polygon);

/// "Polylines". Always true. One bad polyline leaves none, so empty ones are not written.
bool readMultiPolyline3D(const Tree& node, quiltmereSDK::MultiPolyline3D& polylines);
void writeMultiPolyline3D(Tree& node, const quiltmereSDK::MultiPolyline3D& polylines);

/// "Positions" and "Times". Always true. They are read apart and may differ in length: one bad time
/// leaves no times.
bool readTrajectory(const Tree& node, quiltmereSDK::Trajectory& trajectory);
void writeTrajectory(Tree& node, const quiltmereSDK::Trajectory& trajectory);

}  // namespace core

template <>
struct TreeForm<quiltmereSDK::Point2D> : TreeFormOf<core::readPoint2D, core::writePoint2D> {};
template <>
struct TreeForm<quiltmereSDK::BoundingBox3D>
    : TreeFormOf<core::readBoundingBox, core::writeBoundingBox> {};
template <>
struct TreeForm<quiltmereSDK::LinearRing2D>
    : TreeFormOf<core::readLinearRing2D, core::writeLinearRing2D> {};
template <>
struct TreeForm<quiltmereSDK::Polyline3D>
    : TreeFormOf<core::readPolyline3D, core::writePolyline3D> {};
template <>
struct TreeForm<quiltmereSDK::Polygon2D> : TreeFormOf<core::readPolygon2D, core::writePolygon2D> {};
template <>
struct TreeForm<core::Polygon3D> : TreeFormOf<core::readPolygon3D, core::writePolygon3D> {};
template <>
struct TreeForm<quiltmereSDK::MultiPolyline3D>
    : TreeFormOf<core::readMultiPolyline3D, core::writeMultiPolyline3D> {};
template <>
struct TreeForm<quiltmereSDK::Trajectory>
    : TreeFormOf<core::readTrajectory, core::writeTrajectory> {};

namespace core {

/// False, with the box untouched, when there is no node at `key`.
inline bool getBoundingBox(const Tree& parent, std::string_view key,
                           quiltmereSDK::BoundingBox3D& box) {
  return readTreeValue(parent, key, box);
}

inline void putVector3d(Tree& parent, std::string_view key, const Eigen::Vector3d& vector) {
  addTreeValue(parent, key, vector);
}

/// Always true: a missing key empties `vector`.
inline bool getOptionalVector3d(const Tree& parent, std::string_view key,
                                boost::optional<Eigen::Vector3d>& vector) {
  return readPtreeValue(parent, key, vector);
}

}  // namespace core
}  // namespace quiltmere
