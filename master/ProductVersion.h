#pragma once

#include <string>

#include "foundation/text/Text.h"

namespace quiltmere::master {

/// The version that task definitions and exported documents carry for the programs that read them.
struct ProductVersion {
  int major = 0;
  int minor = 0;
  int build = 0;
  std::string suffix;
};

inline ProductVersion currentProductVersion() { return {5, 0, 20200417, ""}; }

/// As "Major:5 Minor:0 Build:20200417", with a blank and the suffix when there is one.
inline std::string formatProductVersion(const ProductVersion& version) {
  return concat("Major:", version.major, " Minor:", version.minor, " Build:", version.build,
                version.suffix.empty() ? "" : " ", version.suffix);
}

}  // namespace quiltmere::master
