#pragma once

#include "foundation/text/TreeValues.h"

namespace quiltmere::master {

/// An installation's feature settings, which override those of every block while they are `used`.
struct ATConfig {
  bool used = false;
  int featureDescriber = 32;
  int keyPointNum = 10000;
  int dimenThreshold = 3600;
};

/// Reads the "ATConfig" element; a key that is missing or unreadable leaves its member. Always
/// true.
bool readATConfig(const Tree& node, ATConfig& config);

/// The defaults, overridden by what "resources/ATConfig.xml" beside the executable holds just now.
ATConfig loadATConfig();

}  // namespace quiltmere::master
