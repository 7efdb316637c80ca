#pragma once

#include <cstdint>
#include <string>

#include <quiltmereSDK/Rgb.h>

#include "General/Common/Referenced.h"
#include "foundation/text/TreeValues.h"

namespace quiltmere::master {

enum class OptionType : std::int32_t { Las = 1, FBX = 2, DomDsm = 3, Model = 4, Cesium = 5 };

/// The settings of a production's output format.
struct ProductionOption : Referenced {
  static constexpr int kDefaultMaxImageSize = 4096;

  /// An option of that class with its defaults; null for a type that is not known.
  static ProductionOption* Create(OptionType type);

  /// Appends the keys that the engines read.
  virtual void WriteTaskOptions(Tree& tree) const = 0;
  /// The form in the block's document. A missing key keeps its value.
  virtual void Read(const Tree& node) = 0;
  virtual void Write(Tree& node) const = 0;

  int maxImageSize = kDefaultMaxImageSize;
  const OptionType optionType;

 protected:
  explicit ProductionOption(OptionType type) : optionType(type) {}
};

struct LasProductionOption : ProductionOption {
  static constexpr int kDefaultMaxImageSize = 8192;
  static constexpr int kPixelUnit = 0;

  LasProductionOption() : ProductionOption(OptionType::Las) { maxImageSize = kDefaultMaxImageSize; }
  static LasProductionOption* Create() { return new LasProductionOption; }

  void WriteTaskOptions(Tree& tree) const override;
  /// A missing unit is the pixel.
  void Read(const Tree& node) override;
  void Write(Tree& node) const override;

  double pointSampling = 1;
  int pointSamplingUnit = kPixelUnit;
  bool isCompression = false;
};

struct FBXProductionOption : ProductionOption {
  FBXProductionOption() : ProductionOption(OptionType::FBX) {}
  static FBXProductionOption* Create() { return new FBXProductionOption; }

  void WriteTaskOptions(Tree& tree) const override;
  void Read(const Tree& node) override;
  void Write(Tree& node) const override;

  std::string fbxVersion = "FBX201600";
};

/// For orthophotos (DOM) and surface models (DSM).
struct DomDsmProductionOption : ProductionOption {
  DomDsmProductionOption() : ProductionOption(OptionType::DomDsm) {}
  static DomDsmProductionOption* Create() { return new DomDsmProductionOption; }

  void WriteTaskOptions(Tree& tree) const override { Write(tree); }
  void Read(const Tree& node) override;
  void Write(Tree& node) const override;

  double samplingDistance = 0;
  bool mergeImage = false;
  bool hasDsm = true;
  /// The height and the colour of cells that hold no data.
  double dsmDefaultData = -9999;
  bool hasDom = true;
  quiltmereSDK::Rgb<std::uint8_t> unTexturedColor;
};

/// For the mesh formats that have no settings of their own.
struct ModelProductionOption : ProductionOption {
  ModelProductionOption() : ProductionOption(OptionType::Model) {}
  static ModelProductionOption* Create() { return new ModelProductionOption; }

  void WriteTaskOptions(Tree& tree) const override { Write(tree); }
  void Read(const Tree& node) override;
  void Write(Tree& node) const override;
};

/// For 3D Tiles.
struct CesiumProductionOption : ProductionOption {
  CesiumProductionOption() : ProductionOption(OptionType::Cesium) {}
  static CesiumProductionOption* Create() { return new CesiumProductionOption; }

  void WriteTaskOptions(Tree& tree) const override;
  void Read(const Tree& node) override;
  void Write(Tree& node) const override;

  double geometryErrorFactor = 1;
};

}  // namespace quiltmere::master
