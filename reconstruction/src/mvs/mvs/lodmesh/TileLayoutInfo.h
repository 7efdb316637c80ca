#pragma once

#include <map>
#include <string>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

namespace quiltmere::mvs {

/// One tile of a production. Its boxes are in the reconstruction's reference system.
struct TileLayoutInfo {
  std::wstring Name;
  std::vector<std::wstring> RetouchNames;
  quiltmereSDK::BoundingBox3D BoundingBox;
  quiltmereSDK::BoundingBox3D OverlapBoundingBox;
};

/// A tile's place in a format that arranges all tiles in one tree.
struct TileOutputInfo {
  std::wstring Name;
  std::wstring NodeId;
  quiltmereSDK::BoundingBox3D ParentBox;
};

/// By tile name.
using TileOutputs = std::map<std::wstring, TileOutputInfo>;

}  // namespace quiltmere::mvs
