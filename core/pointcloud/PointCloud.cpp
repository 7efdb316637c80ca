/*
 * Counts and gathers the points of a cloud's scans, and writes them to a binary PLY file.
 * `SaveAsPly` passes `writePly` to `replaceFile`, which supplies the stream. The PLY header states
 * the vertex count and layout ahead of the data, so sensors and loaded points are counted first,
 * and the rows written later must agree with both.
 */
#include "core/pointcloud/PointCloud.h"

#include <algorithm>
#include <limits>
#include <ostream>

#include "foundation/ply/PlyFile.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"

namespace quiltmere::core {
namespace {

constexpr char kVertex[] = "vertex";
constexpr PointColor kSensorColor(0, 255, 0);

// Gives three properties, or six if a scan has colours. Their order must match the values listed
// in `writeVertex`.
std::vector<PlyProperty> vertexProperties(const PointCloud::Scans& scans) {
  std::vector<PlyProperty> properties;
  for (const char* axis : {"x", "y", "z"}) {
    properties.push_back(PlyProperty::Scalar(axis, PlyType::Float64));
  }
  const auto hasColors = [](const auto& scan) {
    return (scan->GetAttributes() & PointCloudScan::kHasColors) != 0;
  };
  if (std::none_of(scans.begin(), scans.end(), hasColors)) return properties;
  for (const char* channel : {"red", "green", "blue"}) {
    properties.push_back(PlyProperty::Scalar(channel, PlyType::UInt8));
  }
  return properties;
}

bool writePly(std::ostream& stream, const PointCloud& cloud) {
  const PointCloud::Scans& scans = cloud.GetScans();
  std::vector<Eigen::Vector3d> sensors;
  for (const auto& scan : scans) {
    if (const auto sensor = scan->GetSourcePosition()) sensors.push_back(*sensor);
  }
  // Uses the loaded points, not `GetNumPoints`, because only loaded ones become rows.
  const std::size_t count = sensors.size() + cloud.GetNumLoadedPoints();
  // The element count is a signed 32-bit number, so 2147483647 vertices still fit and one more
  // would not survive the cast below.
  if (count > std::numeric_limits<std::int32_t>::max()) {
    return fail("too many points for a PLY file:", count);
  }

  const std::vector<PlyProperty> properties = vertexProperties(scans);
  PlyFile ply;
  // The order matters: properties and count have to be known when the header is written, and the
  // header precedes the first vertex.
  ply.OpenForWriting(&stream, {kVertex}, PlyFormat::BinaryLittleEndian);
  ply.DescribeProperties(kVertex, properties);
  ply.ElementCount(kVertex, static_cast<std::int32_t>(count));
  ply.WriteHeader();

  const auto writeVertex = [&](const Eigen::Vector3d& position, const PointColor& color) {
    const double values[] = {position.x(),      position.y(),        position.z(),
                             double(color.red), double(color.green), double(color.blue)};
    // Stops at the described properties, so without colours the last three values are left out.
    for (std::size_t i = 0; i < properties.size(); ++i) {
      ply.WriteDoubleProperty(properties[i], values[i]);
    }
  };
  for (const Eigen::Vector3d& sensor : sensors) writeVertex(sensor, kSensorColor);
  for (const auto& scan : scans) {
    const ScanPoints& points = scan->GetPoints();
    for (std::size_t i = 0; i < points.positions.size(); ++i) {
      // All vertices share one layout, so once any scan has colours, the points of a scan without
      // them need a colour too.
      writeVertex(points.positions[i], points.ColorAt(i));
    }
  }
  // A stream keeps its error state, so one check at the end covers the earlier writes.
  return stream.good();
}

}  // namespace

std::uint64_t PointCloud::GetNumPoints() const {
  std::uint64_t count = 0;
  for (const auto& scan : scans_) count += scan->GetNumPoints();
  return count;
}

// With two scans of 100 points and only one of them loaded, this gives 100 where `GetNumPoints`
// gives 200.
std::size_t PointCloud::GetNumLoadedPoints() const {
  std::size_t count = 0;
  for (const auto& scan : scans_) count += scan->GetPoints().positions.size();
  return count;
}

std::vector<Eigen::Vector3d> PointCloud::CollectPositions() const {
  std::vector<Eigen::Vector3d> all;
  all.reserve(GetNumLoadedPoints());
  for (const auto& scan : scans_) {
    const auto& positions = scan->GetPoints().positions;
    all.insert(all.end(), positions.begin(), positions.end());
  }
  return all;
}

bool PointCloud::SaveAsPly(const Path& file) const {
  // Refuses only a cloud without scans. Scans with nothing loaded still produce a file, holding at
  // most their sensor positions.
  if (scans_.empty()) return fail("scan is empty");
  return replaceFile(file, [this](std::ostream& stream) { return writePly(stream, *this); }) ||
         fail("Write Ply Failed");
}

}  // namespace quiltmere::core
