#pragma once

#include <vector>

#include <quiltmereSDK/Polygon2D.h>

#include "General/Common/RefPtr.h"
#include "foundation/text/TreeValues.h"
#include "master/KernelBase.h"

namespace quiltmere::master {

/// An area in a reconstruction's reference system. Where there are any, a grid keeps only the tiles
/// that touch one.
class ReconstructionRestriction : public KernelBaseRef {
 public:
  KernelType GetKernelType() const override { return KernelType::ReconstructionRestriction; }

  quiltmereSDK::Polygon2D polygon;

 private:
  friend bool readTree(const Tree& node, ReconstructionRestriction& restriction);
  friend void writeTree(Tree& node, const ReconstructionRestriction& restriction);
};

using RestrictionList = std::vector<RefPtr<ReconstructionRestriction>>;

/// False when the polygon is missing or unreadable; the rest is read all the same.
bool readTree(const Tree& node, ReconstructionRestriction& restriction);
void writeTree(Tree& node, const ReconstructionRestriction& restriction);

}  // namespace quiltmere::master
