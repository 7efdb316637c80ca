#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/geodesy/Longitudes.h"
#include "core/geodesy/SRSTransformation.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::production {

using DataType = master::Production::DataType;
using quiltmereSDK::BoundingBox3D;

/// Tiles in the order of their submission.
using OrderedTiles = std::vector<master::Tile*>;

/// A production with all that it belongs to, and what every file and task about it has to say.
/// Several of the model's getters compute and store, so they are asked here, once, and threads may
/// share the answers.
struct ProductionScope {
  /// None, with an ERROR line, when an owner is gone, or a name or path cannot be used as a folder.
  static std::optional<ProductionScope> Of(master::Production& production);

  /// From one system into another. For a block that is not geographic that is null: points stay as
  /// they are. None, with an ERROR line, when it cannot be made.
  std::optional<RefPtr<core::SRSTransformation>> Transformation(const std::string& from,
                                                                const std::string& to) const;

  /// The box around the tiles' boxes, in the system `definition`, the short way round in a
  /// geographic one. None, with an ERROR line, when there is no way into that system.
  template <class Tiles>
  std::optional<BoundingBox3D> BoxOf(const Tiles& tiles, const std::string& definition) const {
    const auto transformation = Transformation(reconSrs, definition);
    if (!transformation) return std::nullopt;
    const bool geographic = *transformation && (*transformation)->IsTargetGeographic();
    BoundingBox3D box;
    for (const auto& tile : tiles)
      core::extendBox(box, core::transformBox(tile->tileBox, transformation->get()), geographic);
    return box;
  }

  /// The production's option if it is of this class, or null.
  template <class Option>
  Option* OptionAs() const {
    return dynamic_cast<Option*>(production.option.get());
  }

  master::Production& production;
  master::Reconstruction& reconstruction;
  master::AeroTriangulation& block;
  master::Project& project;

  Path folder = {};
  Path reconstructionFolder = {};
  bool geographic = false;
  /// The definitions of the systems of the tiles' boxes and of the outputs; either may be empty.
  std::string reconSrs = {};
  std::string outputSrs = {};
  /// The block's east-north-up frame, and the frame in which engines make meshes. They differ for a
  /// block of point clouds alone.
  boost::optional<std::string> enuSrs = {};
  boost::optional<std::string> meshSrs = {};
  /// In the output system.
  Eigen::Vector3d origin = Eigen::Vector3d::Zero();
  std::vector<quiltmereSDK::Polygon2D> clipPolygons = {};
};

/// Of the sphere through the corners.
inline double radiusOf(const BoundingBox3D& box) { return (box.max - box.min).norm() / 2; }

/// The name of the output format; "OSGB" for a value that has none.
std::string dataTypeToString(DataType type);

}  // namespace quiltmere::production
