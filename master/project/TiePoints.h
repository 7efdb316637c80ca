#pragma once

#include <map>
#include <vector>

#include "General/Common/RefPtr.h"
#include "foundation/text/XmlStream.h"
#include "master/project/TiePoint.h"

namespace quiltmere {
namespace master {

class Photo;

/// The tie points that the user has marked in a block. They come from its document alone.
class TiePoints : public Referenced {
 public:
  /// Whether the point has enough measurements, and each of its photos has a rotation. Photos that
  /// are not among `photosById` are not held against it.
  static bool IsValidTiePoint(const std::map<int, const Photo*>& photosById, const TiePoint& point);

  const std::vector<RefPtr<TiePoint>>& GetPoints() const { return points_; }

 private:
  friend bool readTiePoints(const Tree& node, TiePoints& points);

  std::vector<RefPtr<TiePoint>> points_;
};

/// Appends the node's points. Always true.
bool readTiePoints(const Tree& node, TiePoints& points);
void writeTiePoints(Tree& node, const TiePoints& points);
/// The content of a "TiePoints" element, a point at a time.
void emitTiePoints(XmlSink& sink, const TiePoints& points);

}  // namespace master

template <>
struct TreeForm<master::TiePoints> : TreeFormOf<master::readTiePoints, master::writeTiePoints> {};

}  // namespace quiltmere
