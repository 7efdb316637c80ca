#pragma once

#include <quiltmereSDK/ProductionOption.h>
#include <quiltmereSDK/Rgb.h>

namespace quiltmereSDK {

/// The settings of orthophotos (DOM) and surface models (DSM).
class QUILTMERE_API DomDsmProductionOption : public ProductionOption {
 public:
  /// An option with the defaults.
  static DomDsmProductionOption* Create();

  /// Gives `OptionType::DomDsm`.
  OptionType GetType() const override;

  /// The edge of a pixel, in the output system. The default, 0, stands for the block's ground
  /// resolution.
  double GetSamplingDistance() const;
  /// Sets that edge.
  void SetSamplingDistance(double distance);
  /// Whether the parts of a raster are merged into one image; they are not by default.
  bool IsMergeImage() const;
  /// Chooses between one image and parts.
  void SetMergeImage(bool merge);

  /// Whether a surface model is made; it is by default.
  bool HasDSM() const;
  /// Asks for the surface model, or leaves it out.
  void SetHasDSM(bool wanted);
  /// The height of pixels that show nothing; -9999 by default.
  double GetDSMDefaultData() const;
  /// Sets that height.
  void SetDSMDefaultData(double height);

  /// Whether an orthophoto is made; it is by default.
  bool HasDOM() const;
  /// Asks for the orthophoto, or leaves it out.
  void SetHasDOM(bool wanted);
  /// The colour of pixels that show nothing; black by default.
  Rgb<unsigned char> GetDOMDefaultData() const;
  /// Sets that colour.
  void SetDOMDefaultData(const Rgb<unsigned char>& color);

 protected:
  using ProductionOption::ProductionOption;
  /// A handle is released through its count.
  ~DomDsmProductionOption() override = default;
};

}  // namespace quiltmereSDK
