#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "General/Common/RefPtr.h"
#include "core/pointcloud/PointCloudScan.h"

namespace quiltmere::core {

/// The scans of one imported file, and what is known of them without loading their points. A copy
/// shares the scans.
class PointCloud : public Referenced {
 public:
  /// Never holds null.
  using Scans = std::vector<RefPtr<PointCloudScan>>;

  /// Kept for the client; the library gives it no meaning.
  std::int32_t GetColorMode() const { return colorMode_; }
  void SetColorMode(std::int32_t mode) { colorMode_ = mode; }

  bool GetHasColor() const { return hasColor_; }
  void SetHasColor(bool has) { hasColor_ = has; }
  bool GetHasIntensity() const { return hasIntensity_; }
  void SetHasIntensity(bool has) { hasIntensity_ = has; }

  /// The definition of the reference system of all points; empty when none is known.
  const std::string& GetSRS() const { return srsWKT_; }
  void SetSRS(const std::string& definition) { srsWKT_ = definition; }

  /// The spacing of the points, as `estimatePointSpacing` gives it; 0 until it is set.
  double GetMinResolution() const { return minResolution_; }
  double GetMeanResolution() const { return meanResolution_; }
  double GetMedianResolution() const { return medianResolution_; }
  double GetMaxResolution() const { return maxResolution_; }
  void SetMinResolution(double spacing) { minResolution_ = spacing; }
  void SetMeanResolution(double spacing) { meanResolution_ = spacing; }
  void SetMedianResolution(double spacing) { medianResolution_ = spacing; }
  void SetMaxResolution(double spacing) { maxResolution_ = spacing; }

  const quiltmereSDK::BoundingBox3D& GetBoundingBox() const { return box_; }
  void SetBoundingBox(const quiltmereSDK::BoundingBox3D& box) { box_ = box; }

  const Scans& GetScans() const { return scans_; }
  Scans& GetScans() { return scans_; }

  /// Over all scans, loaded or not.
  std::uint64_t GetNumPoints() const;
  std::size_t GetNumLoadedPoints() const;
  /// A copy of the loaded positions of all scans, in order.
  std::vector<Eigen::Vector3d> CollectPositions() const;

  /// Writes a binary PLY file: the scans' sensor positions, in green, and then the loaded points.
  /// It has colours when any scan has. After a failure an older file is untouched.
  bool SaveAsPly(const Path& file) const;

 private:
  friend struct PointCloudFields;

  std::int32_t colorMode_ = 1;
  bool hasColor_ = false;
  bool hasIntensity_ = false;
  std::string srsWKT_;
  double minResolution_ = 0;
  double meanResolution_ = 0;
  double medianResolution_ = 0;
  double maxResolution_ = 0;
  quiltmereSDK::BoundingBox3D box_;
  Scans scans_;
};

}  // namespace quiltmere::core
