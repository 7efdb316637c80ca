/*
 * Moves a scan's points between memory and a file of their own that is named by the scan's GUID.
 * Loading reads the version first and picks one of two layouts by it, while saving writes the
 * current layout only. Both directions visit the arrays through one function, which keeps their
 * order in the file the same. Points are read into a separate object and replace the scan's own
 * only after the whole file has been read.
 */
#include "core/pointcloud/PointCloudScan.h"

#include <fstream>

#include "foundation/Identity.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/storage/BinaryReader.h"
#include "foundation/storage/BinaryWriter.h"
#include "foundation/storage/PartFile.h"
#include "foundation/text/Log.h"

// A scan file begins with its version. Version 1 has a count and then a record for each point;
// version 2 has the four arrays one after the other, each behind its own count.

namespace quiltmere::core {
namespace {

constexpr char kExtension[] = ".pc";
constexpr std::int32_t kInterleavedVersion = 1;
constexpr std::int32_t kCurrentVersion = 2;
constexpr std::size_t kInterleavedRecordBytes = 41;

// A record is 24 bytes of position, 12 of normal, 3 of colour and 2 of intensity, which makes 41.
// If a type changed its size, each record after the first would be read from the wrong place, so
// the build stops instead.
static_assert(sizeof(Eigen::Vector3d) + sizeof(Eigen::Vector3f) + sizeof(PointColor) +
                  sizeof(std::uint16_t) ==
              kInterleavedRecordBytes);

// The order of these calls is the order in the file, for both versions. Swapping two of them would
// make existing files unreadable.
template <class Points, class Visitor>
void forEachArray(Points& points, const Visitor& visit) {
  visit(points.positions);
  visit(points.normals);
  visit(points.colors);
  visit(points.intensities);
}

void readInterleaved(BinaryReader& reader, ScanPoints& points) {
  const std::size_t count = reader.ReadCount(kInterleavedRecordBytes);
  // A record cannot leave a part out, so all four arrays get an item for each point.
  forEachArray(points, [&](auto& items) { items.resize(count); });
  for (std::size_t i = 0; i < count; ++i) {
    forEachArray(points, [&](auto& items) { reader.ReadBytes(&items[i], sizeof items[i]); });
  }
}

void readArrays(BinaryReader& reader, ScanPoints& points) {
  forEachArray(points, [&](auto& items) { reader.ReadArray(items, reader.Read<std::uint64_t>()); });
}

}  // namespace

// A new scan has a file name of its own from the start. A GUID that is read from a document
// replaces it.
PointCloudScan::PointCloudScan() : guid_(utf8ToWide(makeUuid())) {}

quiltmereSDK::BoundingBox3D PointCloudScan::GetBoundingBox() const {
  quiltmereSDK::BoundingBox3D box;
  for (const Eigen::Vector3d& position : points_.positions) box.Extend(position);
  return box;
}

boost::optional<Path> PointCloudScan::GetFile(const Path& folder) const {
  if (isPathComponent(guid_)) return folder / withSuffix(toPath(guid_), kExtension);
  logError("scan GUID is not a file name:", guid_);
  return boost::none;
}

bool PointCloudScan::LoadPoints(const Path& folder) {
  // Points in memory are kept even if `folder` is a different one from before. Unload them first
  // to read the file again.
  if (!points_.positions.empty()) return true;
  const auto file = GetFile(folder);
  if (!file) return false;
  if (!pathExists(*file)) return fail("file not  exists:", *file);

  const auto size = fileSize(*file);
  std::ifstream stream(file->string(), std::ios::binary);
  if (!size || !stream) return false;

  BinaryReader reader(stream, *size);
  const auto version = reader.Read<std::int32_t>();
  if (version > kCurrentVersion) {
    return fail("version is lower.", version, " --  ", kCurrentVersion);
  }
  ScanPoints points;
  (version == kInterleavedVersion ? readInterleaved : readArrays)(reader, points);
  if (!reader.Ok()) return fail("scan file is cut short:", *file);
  points_ = std::move(points);
  return true;
}

bool PointCloudScan::SavePoints(const Path& folder) const {
  const auto file = GetFile(folder);
  if (!file) return false;
  // An empty array with a count above 0 means that the points are still in the file, and writing
  // now would replace them with four empty arrays. A scan that has no file yet is written all the
  // same.
  if (points_.positions.empty() && numPoints_ > 0 && pathExists(*file)) {
    return fail("points are not loaded, so their file is kept:", *file);
  }
  return replaceFile(*file, [this](std::ostream& stream) {
    BinaryWriter writer(stream);
    writer.Write(kCurrentVersion);
    forEachArray(points_, [&](const auto& items) {
      writer.WriteCount(items.size());
      writer.WriteArray(items);
    });
    return writer.Flush();
  });
}

}  // namespace quiltmere::core
