#pragma once

#include <cstdint>

#include <quiltmereSDK/Handle.h>

namespace quiltmere::master {
struct ProductionOption;
}

namespace quiltmereSDK {

/// The settings of one output format. After Production::SetProductionOption, changes through the
/// handle change the production. Values are stored as they are given.
class QUILTMERE_API ProductionOption : public HandleOf<quiltmere::master::ProductionOption> {
 public:
  /// The kinds of option.
  enum class OptionType : std::int32_t {
    Las = 1,     ///< A LasProductionOption.
    FBX = 2,     ///< For FBX models; it has no handle.
    DomDsm = 3,  ///< A DomDsmProductionOption.
    Model = 4,   ///< For the other mesh formats; it has no handle.
    Cesium = 5,  ///< A CesiumProductionOption.
  };

  /// The kind of this option.
  virtual OptionType GetType() const = 0;

 protected:
  using HandleOf::HandleOf;
  /// A handle is released through its count.
  ~ProductionOption() override = default;
};

}  // namespace quiltmereSDK
