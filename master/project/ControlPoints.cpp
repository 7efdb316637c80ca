/*
 * Keeps a block's list of control points, and reads and writes that list. `Add` and `Remove` mark
 * the block as modified when they change the list, while reading appends directly and marks
 * nothing. Both written forms come from `emitControlPoints`, so tree and stream hold the same
 * records.
 */
#include "master/project/ControlPoints.h"

#include <algorithm>

#include "master/project/AeroTriangulation.h"

namespace quiltmere::master {

ControlPoints::ControlPoints(AeroTriangulation* block) : block_(block) {}

bool ControlPoints::Add(ControlPoint* point) {
  if (!point || point->GetName().empty() || findNamed(points_, point->GetName())) return false;
  // The ID comes after the checks, so a refused point uses none up and keeps the one it had.
  point->SetID(NextID());
  points_.emplace_back(point);
  if (block_) block_->MarkModified();
  return true;
}

bool ControlPoints::Remove(const std::wstring& name) {
  if (!eraseNamed(points_, name)) return false;
  if (block_) block_->MarkModified();
  return true;
}

bool ControlPoints::HasUnknownSRS() const {
  // Only the text is compared; a point's registry key is not looked up.
  return std::any_of(points_.begin(), points_.end(), [](const RefPtr<ControlPoint>& point) {
    return point->GetSRSWKT() == core::SpatialReference::UnknownSRWKT();
  });
}

bool readControlPoints(const Tree& node, ControlPoints& points) {
  for (const auto& [name, child] : node) {
    if (name != "ControlPoint") continue;
    readControlPoint(child, *points.points_.emplace_back(ControlPoint::Create()));
  }
  return true;
}

void emitControlPoints(XmlSink& sink, const ControlPoints& points) {
  for (const auto& point : points.GetPoints()) {
    writeRecord(sink, "ControlPoint", [&](Tree& record) { writeControlPoint(record, *point); });
  }
}

void writeControlPoints(Tree& node, const ControlPoints& points) {
  TreeBuilder builder(node);
  emitControlPoints(builder, points);
}

}  // namespace quiltmere::master
