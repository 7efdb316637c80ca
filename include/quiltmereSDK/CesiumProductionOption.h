#pragma once

#include <quiltmereSDK/ProductionOption.h>

namespace quiltmereSDK {

/// The settings of 3D Tiles. They are not stored with the block.
class QUILTMERE_API CesiumProductionOption : public ProductionOption {
 public:
  /// An option with the defaults.
  static CesiumProductionOption* Create();

  /// Gives `OptionType::Cesium`.
  OptionType GetType() const override;

  /// What the geometric errors are multiplied by; 1 by default. With a greater factor, viewers load
  /// finer levels sooner.
  double GetGeometryErrorFactor() const;
  /// Sets that factor.
  void SetGetGeometryErrorFactor(double factor);

 protected:
  using ProductionOption::ProductionOption;
  /// A handle is released through its count.
  ~CesiumProductionOption() override = default;
};

}  // namespace quiltmereSDK
