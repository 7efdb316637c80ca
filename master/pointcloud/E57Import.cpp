/*
 * Builds a point cloud from an E57 file, with or without sensor trajectories that give the points
 * their normals. All scan headers are read before any points, so a file that fails the checks on
 * them is turned down early. The scans are then appended in file order to one cloud, and its
 * resolutions are computed at the end. The first failure ends the import and the half-filled cloud
 * is dropped.
 */
#include <algorithm>

#include "master/pointcloud/E57ScanImport.h"
#include "master/pointcloud/ImportSteps.h"
#include "master/pointcloud/Importers.h"

namespace quiltmere::master {
namespace {

using core::E57Scan;

/// An open file that has at least one scan.
struct E57Source {
  bool Open(const Path& path) {
    file = core::E57File::Open(path);
    if (!file) return fail("open e57 file failed.", path);
    const auto count = file->GetScanCount();
    if (!count) return fail("missing data3D in e57 file.");
    if (*count == 0) return fail("scans count is zero.");
    logDebug("number Scan: ", *count);
    // Headers are stored in scan order, so a position in `headers` is also the index by which the
    // file knows the scan.
    for (std::size_t index = 0; index < *count; ++index) {
      auto header = file->ReadScanHeader(index);
      if (!header) return fail("Read Scan Header Failed");
      headers.push_back(std::move(*header));
    }
    return true;
  }

  std::unique_ptr<core::E57File> file;
  std::vector<E57Scan> headers;
};

// The callback reads one scan into `cloud`. Resolutions come last because they are estimated from
// the points of all scans together.
template <class ScanReader>
bool readScans(const E57Source& source, core::PointCloud& cloud, const ScanReader& read) {
  for (std::size_t index = 0; index < source.headers.size(); ++index) {
    if (!read(index, source.headers[index])) return fail("Read Scan Data Failed");
  }
  logDebug(cloud.GetNumPoints(), " points  from ", source.headers.size(), " scans");
  return computeResolution(cloud);
}

bool fillCloud(const Path& path, const boost::optional<Eigen::Vector3d>& sourcePosition,
               const std::string& inputSrs, const std::string& targetSrs, core::PointCloud& cloud) {
  E57Source source;
  if (!source.Open(path)) return false;
  // One position cannot serve several scanner stations: with a position given, a file of one scan
  // passes and a file of three is refused.
  if (sourcePosition && source.headers.size() != 1) {
    return fail("more than one scan when source Position is set.");
  }
  return readScans(source, cloud, [&](std::size_t index, const E57Scan& header) {
    return readE57Scan(*source.file, index, header, inputSrs, targetSrs, cloud);
  });
}

bool fillCloud(const Path& path, const SensorTrajectories& trajectories,
               const std::string& inputSrs, const std::string& targetSrs, core::PointCloud& cloud) {
  // The origin has to be known before the cloud gets its system. Each scan asks for a conversion
  // again later, finds the system already set, and so does not place a frame at its own station.
  const auto origin = firstTrajectoryPosition(trajectories);
  if (!origin) return fail("trajectory is empty");
  E57Source source;
  // The cloud takes its system here, so that an ENU frame lies at the trajectory.
  if (!source.Open(path) || !ImportConversion::Into(cloud, inputSrs, targetSrs, *origin)) {
    return false;
  }
  const auto hasTimes = [](const E57Scan& header) { return header.FindField(kE57TimeField); };
  // One scan with times is enough to go on. In a scan without the time field no point can be
  // matched to a trajectory, so its points are skipped rather than failing the file.
  if (std::none_of(source.headers.begin(), source.headers.end(), hasTimes)) {
    return fail("has no gps time");
  }
  return readScans(source, cloud, [&](std::size_t index, const E57Scan& header) {
    logDebug("Scan ", index, " start time: ", header.startTime);
    return readE57ScanWithTrajectories(*source.file, index, header, inputSrs, targetSrs, cloud,
                                       trajectories);
  });
}

}  // namespace

PointCloud* importE57(const Path& path, const boost::optional<Eigen::Vector3d>& sourcePosition,
                      const std::string& inputSrs, const std::string& targetSrs) {
  auto cloud = makeRef<PointCloud>(nullptr);
  // The reference frees the cloud when filling fails; on success `release` gives it up so that the
  // cloud outlives this function.
  return fillCloud(path, sourcePosition, inputSrs, targetSrs, *cloud) ? cloud.release() : nullptr;
}

PointCloud* importE57WithTrajectories(const Path& path, const SensorTrajectories& trajectories,
                                      const std::string& inputSrs, const std::string& targetSrs) {
  auto cloud = makeRef<PointCloud>(nullptr);
  return fillCloud(path, trajectories, inputSrs, targetSrs, *cloud) ? cloud.release() : nullptr;
}

}  // namespace quiltmere::master
