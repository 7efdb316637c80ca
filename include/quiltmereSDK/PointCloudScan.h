#pragma once

#include <cstdint>
#include <string>

#include <Eigen/Core>
#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/MultiPolyline3D.h>
#include <quiltmereSDK/PointCloudPoints.h>

namespace quiltmere::core {
class PointCloudScan;
}

namespace quiltmereSDK {

/// What one set-up of a scanner, or one file, measured. Its points have a file of their own, and
/// are in memory only while they are loaded. Coordinates are in the system of the scan's cloud.
class QUILTMERE_API PointCloudScan : public HandleOf<quiltmere::core::PointCloudScan> {
 public:
  /// The name that the imported file gave the scan.
  const std::wstring& GetName() const;
  /// Sets it.
  void SetName(const std::wstring& name);
  /// How many points the scan has, loaded or not.
  std::uint64_t GetNumPoints() const;
  /// Sets that figure; no point is added or removed.
  void SetNumPoints(std::uint64_t count);
  /// A set of bits: 1 when the points have colours, 2 when they have intensities.
  int GetAttributes() const;
  /// Adds bits to that set.
  void AddAttribute(int bits);

  /// Where a standing scanner stood, if that is known.
  boost::optional<Eigen::Vector3d> GetSourcePosition();
  /// Sets it.
  void SetSourcePosition(const Eigen::Vector3d& position);
  /// The ways that a moving scanner took, less those of fewer than three points.
  boost::optional<MultiPolyline3D> GetSourceTrajectory();
  /// Replaces or removes them.
  void SetSourceTrajectory(const boost::optional<MultiPolyline3D>& trajectory);

  /// The box of the loaded points, which is the empty box when there are none.
  BoundingBoxImpl<Eigen::Vector3d> GetBoundingBox();
  /// Replaces all four arrays of `points` by copies of the loaded points.
  void GetPoints(PointCloudPoints& points);

  /// Reads the scan's file in `folder`, unless the points are loaded. The project keeps these files
  /// in "PointCloudData" below PointClouds::GetPointCloudsPath. False when it cannot be read.
  bool LoadPoints(const boost::filesystem::path& folder);
  /// Writes the loaded points as the scan's file in `folder`, which must exist. False when that
  /// fails, and when it would replace the file of a scan that is not loaded.
  bool SavePoints(const boost::filesystem::path& folder);
  /// Frees the loaded points.
  void UnLoadPoints();

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~PointCloudScan() override = default;
};

}  // namespace quiltmereSDK
