/*
 * Converts clouds and their scans to and from document trees. One list of fields serves both
 * directions: it is called with a reader and an object to fill, or with a writer and a const
 * object. The cloud's own fields use the cloud's node, and each scan has a child node there.
 */
#include "core/pointcloud/PointCloudTree.h"

#include "core/geometry/GeometryTree.h"
#include "foundation/text/TreeFields.h"

namespace quiltmere::core {

constexpr char kScanKey[] = "Scan";

// Reaches the private members of a scan as its friend. The keys are part of the stored format:
// after a renaming, the value in an existing document would count as missing.
struct PointCloudFields {
  template <class Fields, class Scan>
  static void OfScan(Fields fields, Scan& scan) {
    fields("Name", scan.name_);
    fields("GUID", scan.guid_);
    fields("NumberPoints", scan.numPoints_);
    fields("Attributes", scan.attributes_);
    fields("Position", scan.position_);
    fields("Trajectory", scan.trajectory_);
  }

  template <class Fields, class Cloud>
  static void OfCloud(Fields fields, Cloud& cloud) {
    fields("SrsWKT", cloud.srsWKT_);
    fields("ColorMode", cloud.colorMode_);
    fields("HasColor", cloud.hasColor_);
    fields("HasIntensity", cloud.hasIntensity_);
    fields("MinResolution", cloud.minResolution_);
    // Stored documents and the engines spell it so.
    fields("MeanResolutio", cloud.meanResolution_);
    fields("MedianResolution", cloud.medianResolution_);
    fields("MaxResolution", cloud.maxResolution_);
    fields("BoundingBox", cloud.box_);
  }
};

bool readPointCloudScan(const Tree& node, PointCloudScan& scan) {
  PointCloudFields::OfScan(FieldReader(node), scan);
  return true;
}

void writePointCloudScan(Tree& node, const PointCloudScan& scan) {
  PointCloudFields::OfScan(FieldWriter(node), scan);
}

void putPointCloudScan(Tree& parent, std::string_view key, const PointCloudScan& scan) {
  writePointCloudScan(addChild(parent, key), scan);
}

bool readPointCloud(const Tree& node, PointCloud& cloud) {
  // This comes before the fields are read, so that a stored mode still wins.
  cloud.SetColorMode(0);
  PointCloudFields::OfCloud(FieldReader(node), cloud);
  for (const auto& [name, child] : node) {
    if (name != kScanKey) continue;
    // The scan joins the list first and is filled there. If its node has no GUID, it keeps the one
    // that its constructor made.
    readPointCloudScan(child, *cloud.GetScans().emplace_back(PointCloudScan::Create()));
  }
  return true;
}

void writePointCloud(Tree& node, const PointCloud& cloud) {
  PointCloudFields::OfCloud(FieldWriter(node), cloud);
  // All scans share one key, so their order in the node is what carries the order of the list.
  for (const auto& scan : cloud.GetScans()) putPointCloudScan(node, kScanKey, *scan);
}

}  // namespace quiltmere::core
