#pragma once

#include <optional>
#include <string>
#include <vector>

#include <quiltmereSDK/BoundingBox.h>

#include "foundation/platform/Path.h"

// A 3MXB file is "3MXBO", a 32-bit length, a JSON header of that length, and then the buffers that
// the header lists as its resources. Nodes, textures and geometries get their ids from their places
// in these lists.

namespace quiltmere::mvs {

struct ThreeMXNode {
  quiltmereSDK::BoundingBox3D box;
  double maxScreenDiameter = 0;
  /// File names, relative to the folder of the file that holds the node.
  std::vector<std::string> children;
  std::vector<std::size_t> geometries;
};

struct ThreeMXGeometryResource {
  std::optional<std::size_t> texture;
  quiltmereSDK::BoundingBox3D box;
  /// An OpenCTM stream.
  std::string data;
};

struct ThreeMXNodeFile {
  /// A failure is logged.
  bool Save(const Path& file) const;

  std::vector<ThreeMXNode> nodes;
  /// JPEG streams.
  std::vector<std::string> textures;
  std::vector<ThreeMXGeometryResource> geometries;
};

/// The content of a production's root file before any tile is entered.
std::string emptyRootFile();

/// A production's root file with an entry for this tile at the end, in place of any earlier one.
/// None, with an ERROR line, when `rootFile` is not the content of a 3MXB file.
std::optional<std::string> withTileEntry(std::string_view rootFile, const std::string& tileName,
                                         const quiltmereSDK::BoundingBox3D& box);

/// A production's root file without the entries of other tiles than these. An empty root when
/// `rootFile` is not the content of a 3MXB file.
std::optional<std::string> withOnlyEntriesOf(std::string_view rootFile,
                                             const std::vector<std::wstring>& tileNames);

}  // namespace quiltmere::mvs
