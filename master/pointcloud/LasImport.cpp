/*
 * Turns a LAS file into a cloud with one scan. Both public importers run a fillCloud overload,
 * which opens the file, sets up the conversion around the sensor's place, has readScan fill the
 * scan and ends by computing the cloud's resolution. LasScanReader works in batches: it decodes
 * the records, converts their positions together, then appends point by point to the scan's lists.
 * Those lists run in parallel, so a point has to be dropped before its colour, intensity or
 * position is appended. A failure at any step ends the import, and the unfinished cloud is let go.
 */
#include <cmath>

#include "core/scanformats/las/LasReader.h"
#include "master/pointcloud/ImportSteps.h"
#include "master/pointcloud/Importers.h"

namespace quiltmere::master {
namespace {

using core::LasPoint;
using core::PointCloudScan;

constexpr std::uint64_t kFewestPoints = 20;
constexpr std::uint64_t kFewestRecordsWithTrajectories = 16;
constexpr double kFullScale = 65535;
/// What adjusted standard GPS time lacks of standard GPS time, by which trajectories go.
constexpr double kGpsTimeAdjustment = 1e9;

// Scales 16 bits to 8 and cuts off the fraction: 65535 gives 255, while 32768 gives about 127.5,
// which is stored as 127.
std::uint8_t encodeChannel(std::uint16_t value) {
  return static_cast<std::uint8_t>(value / kFullScale * 255);
}

/// Reads the points of a file into a scan.
class LasScanReader {
 public:
  /// `trajectories` may be null.
  LasScanReader(core::LasReader& reader, const ImportConversion& conversion,
                const SensorTrajectories* trajectories, core::ScanPoints& points)
      : reader_(reader),
        header_(reader.GetHeader()),
        conversion_(conversion),
        trajectories_(trajectories),
        points_(points) {}

  // True once the reader succeeds with an empty string, which marks the end of the records. A
  // failed read, or a point that ends its batch with failure, gives false.
  bool ReadAll() {
    // The count just sizes the lists in advance. How many points are read depends on the records
    // themselves.
    const std::uint64_t expected = reader_.GetPlausiblePointCount();
    points_.positions.reserve(expected);
    if (trajectories_) points_.normals.reserve(expected);
    if (header_.HasColor()) points_.colors.reserve(expected);

    for (std::string records; reader_.ReadRecords(records);) {
      if (records.empty()) return true;
      if (!AddBatch(records)) break;
    }
    return false;
  }

 private:
  bool AddBatch(const std::string& records) {
    std::vector<LasPoint> batch;
    std::vector<Eigen::Vector3d> positions;
    // Steps from record to record, so a batch has to consist of whole records of the header's
    // length.
    for (std::size_t at = 0; at < records.size(); at += header_.recordLength) {
      const LasPoint point = reader_.Decode(&records[at]);
      // A point without a time cannot be placed on a trajectory. It is left out of both lists,
      // which keeps them in step.
      if (trajectories_ && std::isnan(point.time)) continue;
      batch.push_back(point);
      positions.push_back(point.position);
    }
    // The whole batch is converted in one call. The result must keep the order and number of the
    // input, because batch[i] is paired with positions[i] below.
    positions = conversion_.Apply(std::move(positions));
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (!AddPoint(batch[i], positions[i])) return false;
    }
    return true;
  }

  bool AddPoint(const LasPoint& point, const Eigen::Vector3d& positionInCloud) {
    // One position that does not convert fails the import instead of being skipped. The message
    // gets the position as it was in the file.
    if (!positionInCloud.allFinite()) return failToConvert(point.position);
    if (trajectories_) {
      // Brings the time onto the scale of the trajectories: an adjusted time of 300000000 is
      // looked up as 1300000000.
      const double time = point.time + (header_.adjustedGpsTime ? kGpsTimeAdjustment : 0);
      const auto outcome =
          appendNormal(*trajectories_, time, conversion_, positionInCloud, points_);
      // Skip returns true, so reading goes on without this point; any other outcome but Keep ends
      // the import. This comes before the appends below, so a skipped point leaves no colour or
      // intensity behind.
      if (outcome != PointOutcome::Keep) return outcome == PointOutcome::Skip;
    }
    if (header_.HasColor()) {
      const auto [red, green, blue] = point.color;
      points_.colors.emplace_back(encodeChannel(red), encodeChannel(green), encodeChannel(blue));
    }
    AddIntensity(point.intensity);
    points_.positions.push_back(positionInCloud);
    return true;
  }

  /// Every format has the field, so only a value above 0 shows that it was measured.
  void AddIntensity(std::uint16_t intensity) {
    // The list stays empty while all values are 0. At the first higher one, the earlier points get
    // a 0 each: if the third point is the first with a value, two zeros are filled in and its own
    // makes three. That count is right because AddPoint appends the position after calling this.
    if (points_.intensities.empty()) {
      if (intensity == 0) return;
      points_.intensities.reserve(points_.positions.capacity());
      points_.intensities.resize(points_.positions.size(), encodeIntensity(0));
    }
    points_.intensities.push_back(encodeIntensity(intensity / kFullScale));
  }

  core::LasReader& reader_;
  const core::LasHeader& header_;
  const ImportConversion& conversion_;
  const SensorTrajectories* trajectories_;
  core::ScanPoints& points_;
};

/// Gives the cloud its one scan; null on failure.
PointCloudScan* readScan(const Path& path, core::LasReader& reader,
                         const ImportConversion& conversion, const SensorTrajectories* trajectories,
                         core::PointCloud& cloud) {
  // The scan joins the cloud before it is filled, so a failed read leaves a partly filled cloud
  // that the caller must drop.
  PointCloudScan& scan = *cloud.GetScans().emplace_back(PointCloudScan::Create());
  scan.SetName(toWide(path.stem()));
  logDebug("las points:", reader.GetHeader().pointCount);
  if (!LasScanReader(reader, conversion, trajectories, scan.GetPoints()).ReadAll()) return nullptr;

  cloud.SetHasColor(reader.GetHeader().HasColor());
  // Whether there is intensity is known only after all points have been read, unlike colour, which
  // the header tells.
  cloud.SetHasIntensity(!scan.GetPoints().intensities.empty());
  if (cloud.GetHasColor()) scan.AddAttribute(PointCloudScan::kHasColors);
  if (cloud.GetHasIntensity() || trajectories) scan.AddAttribute(PointCloudScan::kHasIntensities);
  finishScan(scan, cloud);
  return &scan;
}

bool fillCloud(const Path& path, const boost::optional<Eigen::Vector3d>& sourcePosition,
               const std::string& inputSrs, const std::string& targetSrs, core::PointCloud& cloud) {
  const auto reader = core::LasReader::Open(path);
  if (!reader) return false;
  // The sensor is still in the file's coordinates here. It is needed before any point is read,
  // since the conversion may place its frame there.
  const Eigen::Vector3d sensor = sourcePosition.value_or(reader->GetHeader().box.GetCenter());
  const auto conversion = ImportConversion::Into(cloud, inputSrs, targetSrs, sensor);
  if (!conversion) return false;
  const Eigen::Vector3d sensorInCloud = conversion->Apply(sensor);
  if (!sensorInCloud.allFinite()) return fail("SRSTransformation Transform point Failed");

  PointCloudScan* scan = readScan(path, *reader, *conversion, nullptr, cloud);
  if (!scan) return false;
  scan->SetSourcePosition(sensorInCloud);
  // Counts the points that reached the scan, not the number that the header claims.
  if (scan->GetNumPoints() < kFewestPoints) {
    return fail("number points is ", scan->GetNumPoints(), ",we need at least 20 points");
  }
  return computeResolution(cloud);
}

bool fillCloud(const Path& path, const SensorTrajectories& trajectories,
               const std::string& inputSrs, const std::string& targetSrs, core::PointCloud& cloud) {
  const auto origin = firstTrajectoryPosition(trajectories);
  if (!origin) return fail("trajectory is empty");
  const auto reader = core::LasReader::Open(path);
  if (!reader) return false;
  if (!reader->GetHeader().HasTime()) return fail("las file has no gps time");
  // This tests the header's count before any point is read. Points whose times are not covered are
  // dropped later, so the scan may end up with fewer.
  if (reader->GetHeader().pointCount < kFewestRecordsWithTrajectories) {
    return fail("numPoints not enouth");
  }
  const auto conversion = ImportConversion::Into(cloud, inputSrs, targetSrs, *origin);
  return conversion && readScan(path, *reader, *conversion, &trajectories, cloud) &&
         computeResolution(cloud);
}

}  // namespace

PointCloud* importLas(const Path& path, const boost::optional<Eigen::Vector3d>& sourcePosition,
                      const std::string& inputSrs, const std::string& targetSrs) {
  // The reference frees the cloud on failure. On success, release hands it to the caller, who must
  // take ownership.
  auto cloud = makeRef<PointCloud>(nullptr);
  return fillCloud(path, sourcePosition, inputSrs, targetSrs, *cloud) ? cloud.release() : nullptr;
}

PointCloud* importLasWithTrajectories(const Path& path, const SensorTrajectories& trajectories,
                                      const std::string& inputSrs, const std::string& targetSrs) {
  auto cloud = makeRef<PointCloud>(nullptr);
  return fillCloud(path, trajectories, inputSrs, targetSrs, *cloud) ? cloud.release() : nullptr;
}

}  // namespace quiltmere::master
