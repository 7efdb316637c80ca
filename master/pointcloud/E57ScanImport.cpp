/*
 * Reads one E57 scan in batches and appends its points to a cloud. Columns are selected from the
 * point reader first; then each batch goes from raw records to positions in the scanner's frame,
 * through the scan's pose into the file's frame, and through the import conversion into the
 * cloud's system. With trajectories, a point also needs a time and a normal to be kept. Positions,
 * colours, intensities and normals are parallel arrays, so a kept point must add one entry to each
 * array in use.
 */
#include "master/pointcloud/E57ScanImport.h"

#include <array>
#include <cmath>

#include <Eigen/Geometry>

#include "core/scanformats/e57/E57PointReader.h"
#include "master/pointcloud/ImportSteps.h"

namespace quiltmere::master {
namespace {

using core::E57Limits;
using core::E57PointReader;
using core::E57Scan;
using core::PointCloudScan;

/// The fields that make up one quantity, with the field that marks it as invalid for a point.
template <std::size_t kSize>
class Quantity {
 public:
  Quantity() = default;
  // The quantity exists if every one of its fields was found. The invalid field is optional:
  // without it all records count as valid, and with it a record is valid where the value is 0. The
  // columns belong to the reader, so this object must not outlive it.
  Quantity(E57PointReader& reader, const std::array<const char*, kSize>& fields,
           const char* invalidField)
      : exists_(true), invalid_(reader.Select(invalidField)) {
    for (std::size_t i = 0; i < kSize; ++i) {
      columns_[i] = reader.Select(fields[i]);
      exists_ = exists_ && columns_[i];
    }
  }

  bool Exists() const { return exists_; }
  bool IsValidAt(std::size_t record) const {
    return exists_ && (!invalid_ || (*invalid_)[record] == 0);
  }
  // Dereferences without a check, so it is for records that IsValidAt has accepted.
  double At(std::size_t record, std::size_t component = 0) const {
    return (*columns_[component])[record];
  }

 private:
  bool exists_ = false;
  const E57PointReader::Column* invalid_ = nullptr;
  std::array<const E57PointReader::Column*, kSize> columns_ = {};
};

double rangeOf(const E57Limits& limits) {
  // Equal or reversed limits give 1, which keeps the divisions by this range away from zero.
  return limits.maximum > limits.minimum ? limits.maximum - limits.minimum : 1;
}

std::uint8_t encodeChannel(double value, const E57Limits& limits) {
  constexpr double kBrightest = 255;
  const double scaled = (value - limits.minimum) * kBrightest / rangeOf(limits);
  // With limits 0 to 65535 a value of 32768 scales to about 127.5 and is cut to 127. Values above
  // the maximum become 255. NaN fails the comparison and becomes 0, so it never reaches the cast.
  return scaled > 0 ? static_cast<std::uint8_t>(std::min(scaled, kBrightest)) : 0;
}

/// From the scanner's frame to the file's.
Eigen::Isometry3d scanPose(const E57Scan& header) {
  // Normalized because a quaternion that is not of unit length would not give a pure rotation.
  const Eigen::Vector4d unit = header.rotation.normalized();
  // Eigen's constructor takes the real part first, so the header holds it at index 0. A point is
  // rotated first and then moved.
  return Eigen::Translation3d(header.translation) *
         Eigen::Quaterniond(unit[0], unit[1], unit[2], unit[3]);
}

/// Reads the points of one scan.
class E57ScanReader {
 public:
  /// `trajectories` may be null.
  E57ScanReader(E57PointReader& reader, const E57Scan& header, const ImportConversion& conversion,
                const SensorTrajectories* trajectories, core::ScanPoints& points)
      : reader_(reader),
        header_(header),
        conversion_(conversion),
        trajectories_(trajectories),
        points_(points),
        fileFromScanner_(scanPose(header)),
        cartesian_(reader, {"cartesianX", "cartesianY", "cartesianZ"}, "cartesianInvalidState"),
        spherical_(reader, {"sphericalRange", "sphericalAzimuth", "sphericalElevation"},
                   "sphericalInvalidState"),
        color_(reader, E57Scan::kColorFields, "isColorInvalid"),
        intensity_(reader, {E57Scan::kIntensityField}, "isIntensityInvalid") {
    // Without trajectories the time column is not selected at all, and `time_` stays a quantity
    // that does not exist.
    if (trajectories) time_ = Quantity<1>(reader, {kE57TimeField}, "isTimeStampInvalid");
  }

  bool HasColor() const { return color_.Exists(); }
  bool HasIntensity() const { return intensity_.Exists(); }

  bool ReadAll() {
    // The loop tests whether there is a count, not its size: an empty optional is a read error and
    // leaves with false, while a count of 0 is the normal end of the scan.
    while (const auto count = reader_.Read()) {
      if (*count == 0) return true;
      if (!AddBatch(*count)) break;
    }
    return false;
  }

 private:
  bool AddBatch(std::size_t count) {
    // `records` remembers which row each kept position came from, since colour, intensity and time
    // are looked up by row. If row 1 of three is invalid, `records` is {0, 2} and `positions` has
    // two entries.
    std::vector<std::size_t> records;
    std::vector<Eigen::Vector3d> positions;
    for (std::size_t record = 0; record < count; ++record) {
      const auto positionInScanner = e57PointPosition(record);
      if (!positionInScanner) continue;
      records.push_back(record);
      positions.push_back(fileFromScanner_ * *positionInScanner);
    }
    // The whole batch is converted in one call. The result keeps the order, so index i still
    // belongs to records[i].
    positions = conversion_.Apply(std::move(positions));
    for (std::size_t i = 0; i < records.size(); ++i) {
      // A single position that is not finite fails the whole scan, unlike an invalid record, which
      // was merely left out above.
      if (!positions[i].allFinite()) return fail("transform point failed");
      if (!trajectories_) {
        addE57Point(records[i], positions[i]);
      } else if (addE57PointWithNormal(records[i], positions[i]) == PointOutcome::Fail) {
        return false;
      }
    }
    return true;
  }

  /// None for a beam without an echo, which many scanners record as a point at the origin.
  std::optional<Eigen::Vector3d> e57PointPosition(std::size_t record) const {
    // Cartesian values win when valid; the spherical ones are the fallback for each record
    // separately. A Cartesian origin ends the search without a look at the spherical fields.
    if (cartesian_.IsValidAt(record)) {
      const Eigen::Vector3d position(cartesian_.At(record, 0), cartesian_.At(record, 1),
                                     cartesian_.At(record, 2));
      return position == Eigen::Vector3d::Zero() ? std::nullopt : std::optional(position);
    }
    // Written as a negated comparison so that a NaN range is rejected along with zero and negative
    // ones.
    if (!spherical_.IsValidAt(record) || !(spherical_.At(record, 0) > 0)) return std::nullopt;
    const double range = spherical_.At(record, 0);
    const double azimuth = spherical_.At(record, 1);
    const double elevation = spherical_.At(record, 2);
    // Elevation is measured from the horizontal plane. Range 2, azimuth 0 and elevation 30 degrees
    // (in radians) give a level distance of 1.732 and the point (1.732, 0, 1).
    const double level = range * std::cos(elevation);
    return Eigen::Vector3d(level * std::cos(azimuth), level * std::sin(azimuth),
                           range * std::sin(elevation));
  }

  void addE57Point(std::size_t record, const Eigen::Vector3d& positionInCloud) {
    points_.positions.push_back(positionInCloud);
    // The test is whether the scan has colours, not whether this point's colour is valid. An
    // invalid one still adds a default entry, or later colours would shift to the wrong points.
    if (HasColor()) points_.colors.push_back(ColorAt(record));
    if (HasIntensity()) points_.intensities.push_back(IntensityAt(record));
  }

  PointOutcome addE57PointWithNormal(std::size_t record, const Eigen::Vector3d& positionInCloud) {
    if (!time_.IsValidAt(record)) return PointOutcome::Skip;
    // Point times count from the start of the scan, so the start time is added before the
    // trajectories are searched.
    const PointOutcome outcome = appendNormal(*trajectories_, header_.startTime + time_.At(record),
                                              conversion_, positionInCloud, points_);
    // The normal has been appended by now, so the position must follow at once to keep the arrays
    // equally long.
    if (outcome == PointOutcome::Keep) addE57Point(record, positionInCloud);
    return outcome;
  }

  core::PointColor ColorAt(std::size_t record) const {
    if (!color_.IsValidAt(record)) return {};
    const auto channel = [&](std::size_t i) {
      return encodeChannel(color_.At(record, i), header_.colorLimits[i]);
    };
    return {channel(0), channel(1), channel(2)};
  }

  std::uint16_t IntensityAt(std::size_t record) const {
    if (!intensity_.IsValidAt(record)) return 0;
    const E57Limits& limits = header_.intensityLimits;
    // With limits 0 to 100 a reading of 25 becomes the fraction 0.25.
    return encodeIntensity((intensity_.At(record) - limits.minimum) / rangeOf(limits));
  }

  // These references are borrowed. The caller keeps the objects alive for as long as the reader
  // works.
  E57PointReader& reader_;
  const E57Scan& header_;
  const ImportConversion& conversion_;
  const SensorTrajectories* trajectories_;
  core::ScanPoints& points_;
  Eigen::Isometry3d fileFromScanner_;
  Quantity<3> cartesian_, spherical_, color_;
  Quantity<1> intensity_, time_;
};

bool readScan(core::E57File& file, std::size_t index, const E57Scan& header,
              const std::string& inputSrs, const std::string& targetSrs, core::PointCloud& cloud,
              const SensorTrajectories* trajectories) {
  const auto pointReader = E57PointReader::Open(file, header);
  if (!pointReader) return fail("Get Data Sizes Failed");
  // The scan's translation is where its scanner stood. It places the ENU frame if the cloud still
  // has no system; later scans join the system that the first one set.
  const auto conversion = ImportConversion::Into(cloud, inputSrs, targetSrs, header.translation);
  if (!conversion) return false;
  const Eigen::Vector3d sensorInCloud = conversion->Apply(header.translation);
  if (!sensorInCloud.allFinite()) return fail("transform point failed.");

  // The scan joins the cloud before its points are read, and the reader fills it in place. A
  // failure from here on leaves a partial scan behind.
  PointCloudScan& scan = *cloud.GetScans().emplace_back(PointCloudScan::Create());
  scan.SetName(utf8ToWide(header.name.empty() ? concat("scan:", index) : header.name));
  scan.SetSourcePosition(sensorInCloud);
  E57ScanReader reader(*pointReader, header, *conversion, trajectories, scan.GetPoints());
  if (!reader.ReadAll()) return false;

  if (reader.HasColor()) {
    scan.AddAttribute(PointCloudScan::kHasColors);
    // Set as soon as one scan has colours, and not cleared by a later scan without them.
    cloud.SetHasColor(true);
  }
  if (reader.HasIntensity()) {
    scan.AddAttribute(PointCloudScan::kHasIntensities);
    cloud.SetHasIntensity(true);
  }
  // Must come after reading, because it takes the point count and the box from the filled scan.
  finishScan(scan, cloud);
  return true;
}

}  // namespace

bool readE57Scan(core::E57File& file, std::size_t index, const E57Scan& header,
                 const std::string& inputSrs, const std::string& targetSrs,
                 core::PointCloud& cloud) {
  return readScan(file, index, header, inputSrs, targetSrs, cloud, nullptr);
}

bool readE57ScanWithTrajectories(core::E57File& file, std::size_t index, const E57Scan& header,
                                 const std::string& inputSrs, const std::string& targetSrs,
                                 core::PointCloud& cloud, const SensorTrajectories& trajectories) {
  return readScan(file, index, header, inputSrs, targetSrs, cloud, &trajectories);
}

}  // namespace quiltmere::master
