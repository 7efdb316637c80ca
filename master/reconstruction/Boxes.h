#pragma once

#include <quiltmereSDK/BoundingBox.h>

// Boxes are closed here: their sides belong to them. Nothing lies in one that is not valid.

namespace quiltmere::master {

using quiltmereSDK::BoundingBox3D;

inline bool boxContainsPoint(const BoundingBox3D& box, const Eigen::Vector3d& point) {
  return (box.min.array() <= point.array()).all() && (point.array() <= box.max.array()).all();
}

inline bool boxesTouch(const BoundingBox3D& a, const BoundingBox3D& b) {
  return (a.min.array() <= b.max.array()).all() && (b.min.array() <= a.max.array()).all() &&
         a.IsValid() && b.IsValid();
}

template <class Iterator>
BoundingBox3D boundingBoxOfPoints(Iterator first, Iterator last) {
  BoundingBox3D box;
  for (; first != last; ++first) box.Extend(*first);
  return box;
}

}  // namespace quiltmere::master
