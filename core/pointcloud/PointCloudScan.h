#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/optional.hpp>
#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/MultiPolyline3D.h>
#include <quiltmereSDK/Rgb.h>

#include "General/Common/Referenced.h"
#include "foundation/platform/Path.h"

namespace quiltmere::core {

using PointColor = quiltmereSDK::Rgb<std::uint8_t>;

/// The points of one scan. Each array after the first is empty, or has an item for each position.
struct ScanPoints {
  /// White where the scan has none.
  PointColor ColorAt(std::size_t index) const {
    return index < colors.size() ? colors[index] : PointColor(255, 255, 255);
  }

  /// In the cloud's reference system.
  std::vector<Eigen::Vector3d> positions;
  /// Unit vectors from the points towards the sensor.
  std::vector<Eigen::Vector3f> normals;
  std::vector<PointColor> colors;
  /// The bit patterns of signed values, from -32767 for the weakest echo to 32767.
  std::vector<std::uint16_t> intensities;
};

/// What one scanner set-up, or one file, measured. Its description is part of a document; its
/// points have a file of their own, and are in memory only while they are loaded.
class PointCloudScan : public Referenced {
 public:
  /// The bits of `GetAttributes`.
  static constexpr std::int32_t kHasColors = 1;
  static constexpr std::int32_t kHasIntensities = 2;

  PointCloudScan();
  static PointCloudScan* Create() { return new PointCloudScan; }

  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }

  /// Names the scan's file.
  const std::wstring& GetGUID() const { return guid_; }

  /// How many points the scan has, loaded or not.
  std::uint64_t GetNumPoints() const { return numPoints_; }
  void SetNumPoints(std::uint64_t count) { numPoints_ = count; }

  boost::optional<Eigen::Vector3d> GetSourcePosition() const { return position_; }
  void SetSourcePosition(const Eigen::Vector3d& position) { position_ = position; }

  const boost::optional<quiltmereSDK::MultiPolyline3D>& GetSourceTrajectory() const {
    return trajectory_;
  }
  void SetSourceTrajectory(const boost::optional<quiltmereSDK::MultiPolyline3D>& trajectory) {
    trajectory_ = trajectory;
  }

  std::int32_t GetAttributes() const { return attributes_; }
  void AddAttribute(std::int32_t bits) { attributes_ |= bits; }

  /// The loaded points.
  const ScanPoints& GetPoints() const { return points_; }
  ScanPoints& GetPoints() { return points_; }
  /// The box of the loaded points, which is the empty box when there are none.
  quiltmereSDK::BoundingBox3D GetBoundingBox() const;

  /// Reads the scan's file in `folder`, unless points are loaded already. After a failure none are.
  bool LoadPoints(const Path& folder);
  /// Replaces the scan's file in `folder`, which must exist. A scan whose points are not loaded
  /// refuses to overwrite the file that holds them.
  bool SavePoints(const Path& folder) const;
  void UnLoadPoints() { points_ = {}; }

  /// The scan's file in `folder`. None, with an ERROR line, when a document gave the scan a GUID
  /// that would lead out of the folder.
  boost::optional<Path> GetFile(const Path& folder) const;

 private:
  friend struct PointCloudFields;

  ScanPoints points_;
  std::wstring name_;
  std::wstring guid_;
  std::uint64_t numPoints_ = 0;
  boost::optional<Eigen::Vector3d> position_;
  boost::optional<quiltmereSDK::MultiPolyline3D> trajectory_;
  std::int32_t attributes_ = 0;
};

}  // namespace quiltmere::core
