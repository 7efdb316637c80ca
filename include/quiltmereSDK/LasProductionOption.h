#pragma once

#include <quiltmereSDK/ProductionOption.h>

namespace quiltmereSDK {

/// The settings of LAS point clouds.
class QUILTMERE_API LasProductionOption : public ProductionOption {
 public:
  /// What the distance between points is measured in.
  enum class PointSamplingUnit : std::int32_t {
    Pixel = 0,   ///< The photos' ground resolution.
    Length = 1,  ///< A length on the ground.
  };

  /// An option with the defaults.
  static LasProductionOption* Create();

  /// Gives `OptionType::Las`.
  OptionType GetType() const override;

  /// The distance between points; 1 by default.
  double GetPointSampling() const;
  /// Sets that distance.
  void SetPointSampling(double sampling);
  /// The unit of that distance; pixels by default.
  PointSamplingUnit GetPointSamplingUnit() const;
  /// Sets that unit.
  void SetPointSamplingUnit(PointSamplingUnit unit);
  /// Whether the files are compressed; they are not by default.
  bool IsCompression() const;
  /// Switches compression on or off.
  void SetCompression(bool compress);

 protected:
  using ProductionOption::ProductionOption;
  /// A handle is released through its count.
  ~LasProductionOption() override = default;
};

}  // namespace quiltmereSDK
