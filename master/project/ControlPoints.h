#pragma once

#include <string>
#include <vector>

#include "General/Common/RefPtr.h"
#include "foundation/text/XmlStream.h"
#include "master/NamedLists.h"
#include "master/OwnerPtr.h"
#include "master/project/ControlPoint.h"

namespace quiltmere {
namespace master {

class AeroTriangulation;

/// The control and check points of a block.
class ControlPoints : public Referenced {
 public:
  explicit ControlPoints(AeroTriangulation* block);

  /// Null once the block is gone.
  AeroTriangulation* GetOwner() const { return block_.get(); }
  const std::vector<RefPtr<ControlPoint>>& GetPoints() const { return points_; }

  /// Gives the point the next ID and appends it. False, without a log line, for null and for a name
  /// that is empty or taken.
  bool Add(ControlPoint* point);
  /// Removes the first point of that name; false when there is none.
  bool Remove(const std::wstring& name);
  /// An ID that no point has, and that this collection has not handed out before.
  int NextID() { return ids_.Next(points_); }

  /// Whether the definition of some point's system is `SpatialReference::UnknownSRWKT`.
  bool HasUnknownSRS() const;

 private:
  friend bool readControlPoints(const Tree& node, ControlPoints& points);

  OwnerPtr<AeroTriangulation> block_;
  std::vector<RefPtr<ControlPoint>> points_;
  IdCounter ids_;
};

/// Appends the node's points with their stored IDs and names, unchecked. Always true.
bool readControlPoints(const Tree& node, ControlPoints& points);
void writeControlPoints(Tree& node, const ControlPoints& points);
/// The content of a "ControlPoints" element, a point at a time.
void emitControlPoints(XmlSink& sink, const ControlPoints& points);

}  // namespace master

template <>
struct TreeForm<master::ControlPoints>
    : TreeFormOf<master::readControlPoints, master::writeControlPoints> {};

}  // namespace quiltmere
