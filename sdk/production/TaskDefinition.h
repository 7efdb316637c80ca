#pragma once

#include <map>

#include "mvs/lodmesh/TileLayoutInfo.h"
#include "sdk/production/ProductionScope.h"

namespace quiltmere::production {

/// What an engine is told about one tile of a mesh production. Engines read these keys as they are
/// spelt here.
class TaskDefinitions {
 public:
  /// Works out all that the tiles share. None for a fast orthomosaic without a usable system of its
  /// own. The scope must outlive the result.
  static std::optional<TaskDefinitions> For(const ProductionScope& scope, mvs::TileOutputs layout);

  /// A tree with the element "TaskDefinition". Threads may call it at the same time.
  Tree buildProductionTaskProperty(const master::Tile& tile) const;

 private:
  /// The parts of "MVSOption" that are the same for all tiles.
  struct MeshTaskOptions {
    master::GeometryPrecisionMode PrecisionMode = master::GeometryPrecisionMode::Extra;
    bool NeedCloseMesh = false;
    bool Compress = false;
    int MaxTextureSize = 0;
    int DownsampingMipMap = 0;
    int DownsampingMipMap_Texture = 0;
    Tree LodMeshOptions;
  };

  TaskDefinitions(const ProductionScope& scope, mvs::TileOutputs layout);

  bool AddFastOrthoOptions();
  void WriteReconstruction(Tree& node, const master::Tile& tile) const;
  void WriteMeshOptions(Tree& node, const master::Tile& tile) const;
  void WritePlaceInLayout(Tree& lodOptions, const master::Tile& tile) const;

  const ProductionScope* scope_;
  mvs::TileOutputs layout_;
  std::map<std::wstring, int> tileIndices_;
  /// The whole tree, but for its "Reconstruction".
  Tree head_;
  Path cachePath_;
  Path imageCachePath_;
  MeshTaskOptions mesh_;
};

}  // namespace quiltmere::production
