#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/filesystem/path.hpp>
#include <quiltmereSDK/BoundingBox.h>
#include <quiltmereSDK/Handle.h>
#include <quiltmereSDK/PointCloudScan.h>

namespace quiltmere::core {
class PointCloud;
}

namespace quiltmereSDK {

/// The scans of one imported file. The import works out all figures; a setter replaces the stored
/// figure and changes no point.
class QUILTMERE_API PointCloud : public HandleOf<quiltmere::core::PointCloud> {
 public:
  /// How a client shows the cloud. The library only stores it, and keeps unnamed values too.
  enum class ColorMode : std::int32_t {
    /// In one colour.
    Uniform = 0,
    /// In the points' colours; the mode of a new cloud.
    Color = 1,
    /// By the points' intensities.
    Intensity = 2,
  };

  /// The definition of the system of all points; empty when none is known.
  const std::string& GetSRS() const;
  /// Declares that system.
  void SetSRS(const std::string& definition);

  /// The stored colour mode.
  ColorMode GetColorMode();
  /// Sets it.
  void SetColorMode(ColorMode mode);
  /// Whether the points have colours.
  bool GetHasColor() const;
  /// Sets that flag.
  void SetHasColor(bool value);
  /// Whether the points have intensities.
  bool GetHasIntensity() const;
  /// Sets that flag.
  void SetHasIntensity(bool value);

  /// The least spacing of neighbouring points, in the units of the cloud's system.
  double GetMinResolution() const;
  /// Sets it.
  void SetMinResolution(double value);
  /// The mean spacing.
  double GetMeanResolution() const;
  /// Sets it.
  void SetMeanResolution(double value);
  /// The median spacing.
  double GetMedianResolution() const;
  /// Sets it.
  void SetMedianResolution(double value);
  /// The greatest spacing.
  double GetMaxResolution() const;
  /// Sets it.
  void SetMaxResolution(double value);
  /// The box of all points, loaded or not, in the cloud's system.
  BoundingBoxImpl<Eigen::Vector3d> GetBoundingBox();
  /// Sets it.
  void SetBoundingBox(const BoundingBoxImpl<Eigen::Vector3d>& value);

  /// How many points all scans have together, loaded or not.
  std::uint64_t GetNumPoints() const;
  /// All scans, in order.
  std::vector<SmartPtr<PointCloudScan>> GetScans();

  /// Writes one binary PLY file: the scanner positions, in green, and then the points of all scans.
  /// False when a scan is not loaded (see PointClouds::LoadPoints) or the file cannot be written.
  bool SaveAsPly(const boost::filesystem::path& file);

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~PointCloud() override = default;
};

}  // namespace quiltmereSDK
