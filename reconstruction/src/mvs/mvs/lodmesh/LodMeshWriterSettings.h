#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <Eigen/Core>

#include "foundation/text/TreeValues.h"

namespace quiltmere::mvs {

/// These codes are not those of a production's data type.
enum class LodFormat : std::int32_t {
  None = 0,
  OSGB = 1,
  OBJ = 2,
  Cesium = 3,
  /// Not a mesh format, so it has no writer.
  LAS = 4,
  GlobalCesium = 5,
  I3S = 6,
  S3M = 7,
  /// Not a mesh format, so it has no writer.
  FastOrthoMosaic = 8,
  FBX = 9,
  DAE = 10,
  ThreeMX = 11,
};

enum class LodTreeType : std::int32_t {
  /// Node files carry no level or id: the producer sets another tile name for each.
  Free = 0,
  Square = 1,
  Cube = 2,
};

struct LodMeshWriterSettings {
  /// The option at a key, or `fallback` when it is missing or does not convert.
  template <class T>
  T Option(std::string_view key, const T& fallback) const {
    T value = fallback;
    return readTreeValue(options, key, value) ? value : fallback;
  }

  LodTreeType treeType = LodTreeType::Free;
  /// Red, green and blue of faces without a texture.
  std::array<std::uint8_t, 3> untexturedColor{128, 128, 128};
  double untexturedOpacity = 1.0;
  /// Definitions of the systems of the tree's boxes and of the output; empty for none.
  std::string treeSRS;
  std::string outputSRS;
  /// What formats with local coordinates subtract from every output point.
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  /// Latitude and longitude, in degrees, of the meshes' ENU frame. Without it, meshes are taken to
  /// be in the output system.
  std::optional<std::pair<double, double>> meshENUOrigin;
  LodFormat formatCode = LodFormat::None;
  /// The name under which the production's root index lists the tile.
  std::wstring tileName;
  /// Any path directly inside the production's folder.
  Path outputPath;
  /// All writers know "NormalRequired" (false), "TileIndex" (0) and "TextureQuality" (80); each
  /// writer's header names its other keys.
  Tree options;
};

}  // namespace quiltmere::mvs
