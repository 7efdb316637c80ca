/*
 * Reads and writes retouch regions, singly through ListFields for both directions, and as a list
 * with one child node for each region.
 */
#include "master/reconstruction/RetouchRegion.h"

#include "foundation/text/TreeFields.h"

namespace quiltmere::master {
namespace {

constexpr char kRegionKey[] = "Region";

}  // namespace

template <class Fields, class Self>
void RetouchRegion::ListFields(Fields& fields, Self& region) {
  fields("RegionMode", region.regionMode);
  fields("RegionStatus", region.regionStatus);
  fields("GeometryStyle", region.geometryStyle);
  // The name and description are members of the base class, listed here one by one instead of
  // through ListIdentity as tiles do.
  fields("Name", region.name_);
  fields("RegionDirName", region.regionDirName);
  fields("Description", region.description_);
  fields("LastUpdateTime", region.lastUpdateTime);
  fields.Repeated("TileName", region.tileNames);
}

bool readTree(const Tree& node, RetouchRegion& region) {
  FieldReader fields(node);
  RetouchRegion::ListFields(fields, region);
  return true;
}

void writeTree(Tree& node, const RetouchRegion& region) {
  FieldWriter fields(node);
  RetouchRegion::ListFields(fields, region);
}

bool readTree(const Tree& node, RetouchRegionList& regions) {
  for (const auto& [key, child] : node) {
    // Children with other keys are skipped. The region joins the list before it is read, and the
    // result of reading is not checked, so each matching child adds exactly one region.
    if (key == kRegionKey) readTree(child, *regions.emplace_back(new RetouchRegion));
  }
  return true;
}

void writeTree(Tree& node, const RetouchRegionList& regions) {
  for (const auto& region : regions) addTreeValue(node, kRegionKey, *region);
}

}  // namespace quiltmere::master
