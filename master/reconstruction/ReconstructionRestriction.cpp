/*
 * Stores a restriction as its identity and its polygon.
 */
#include "master/reconstruction/ReconstructionRestriction.h"

#include "core/geometry/GeometryTree.h"
#include "foundation/text/TreeFields.h"

namespace quiltmere::master {

bool readTree(const Tree& node, ReconstructionRestriction& restriction) {
  FieldReader fields(node);
  restriction.ListIdentity(fields, restriction, ReconstructionRestriction::Alias::Omitted);
  // The polygon alone decides the result. The reconstruction's readTree does not look at it, so a
  // restriction whose polygon failed still stays in the list.
  return readTreeValue(node, "Polygon", restriction.polygon);
}

void writeTree(Tree& node, const ReconstructionRestriction& restriction) {
  FieldWriter fields(node);
  fields("Polygon", restriction.polygon);
  restriction.ListIdentity(fields, restriction, ReconstructionRestriction::Alias::Omitted);
}

}  // namespace quiltmere::master
