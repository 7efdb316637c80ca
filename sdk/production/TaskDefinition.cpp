/*
 * Builds the tree that tells an engine how to make one tile of a mesh production.
 * TaskDefinitions::For first works out what the tiles share: the head of the tree, the mesh and
 * level-of-detail options, and each tile's number in the layout. buildProductionTaskProperty then
 * copies the head and adds the tile's own paths, boxes and place in the layout. That second step
 * is const and changes only its own copy, which lets Submission.cpp call it from parallel threads.
 */
#include "sdk/production/TaskDefinition.h"

#include "master/pointcloud/PointClouds.h"
#include "mvs/lodmesh/LodMeshWriterSettings.h"
#include "sdk/production/SceneFiles.h"
#include "sdk/production/TaskForms.h"

namespace quiltmere::production {
namespace {

using master::GeometryPrecisionMode;
using mvs::LodFormat;

constexpr quiltmereSDK::Rgb<std::uint8_t> kUntexturedGrey(128, 128, 128);
constexpr double kDefaultTileOverlap = 0.15;
constexpr double kOverlapInPixels = 10;
constexpr double kLodSize = 2;
constexpr int kFastOrthoImageSize = 8192;
constexpr int kFastOrthoDownsampling = 2;

enum class LODType : std::int32_t { SingleMesh = 0, Adaptive = 3 };

/// Engines know the formats by the writers' numbers.
LodFormat formatOf(DataType type) {
  // A type that is missing from this table is not refused: it falls through to OSGB below. A new
  // data type therefore needs a pair here, or its tiles are written as OSGB.
  constexpr std::pair<DataType, LodFormat> kFormats[] = {
      {DataType::Cesium, LodFormat::Cesium},
      {DataType::LAS, LodFormat::LAS},
      {DataType::FBX, LodFormat::FBX},
      {DataType::OBJ, LodFormat::OBJ},
      {DataType::CesiumGlobal, LodFormat::GlobalCesium},
      {DataType::I3S, LodFormat::I3S},
      {DataType::S3M, LodFormat::S3M},
      {DataType::FastOrthoMosaic, LodFormat::FastOrthoMosaic},
      {DataType::DAE, LodFormat::DAE},
      {DataType::ThreeMX, LodFormat::ThreeMX}};
  for (const auto& [known, format] : kFormats) {
    if (known == type) return format;
  }
  return LodFormat::OSGB;
}

// FBX, OBJ and DAE get one single mesh per tile; every other type, including those that formatOf
// turns into OSGB, gets adaptive levels.
LODType lodTypeOf(DataType type) {
  const bool hasLinks = type != DataType::FBX && type != DataType::OBJ && type != DataType::DAE;
  return hasLinks ? LODType::Adaptive : LODType::SingleMesh;
}

boost::optional<double> medianResolution(const master::AeroTriangulation& block) {
  boost::optional<double> finest, median, coarsest;
  block.GetResolutionRange(finest, median, coarsest);
  return median;
}

/// Ten pixels, to two significant digits.
double tileOverlap(const master::AeroTriangulation& block) {
  // A block without a median resolution counts as 0 here. Zero, infinity and NaN are not normal
  // numbers, so they take the default overlap before the logarithm below could fail on them.
  const double overlap = kOverlapInPixels * medianResolution(block).value_or(0);
  if (!std::isnormal(overlap)) return kDefaultTileOverlap;
  // The scale moves the first two significant digits in front of the decimal point. A median of
  // 0.0234 gives an overlap of 0.234, whose log10 is about -0.63 and rounds up to 0; the scale is
  // 10^2, and round(23.4) / 100 gives 0.23. An overlap of 234 has the scale 0.1 and gives 230.
  const double scale = std::pow(10, 2 - std::ceil(std::log10(std::abs(overlap))));
  return std::round(overlap * scale) / scale;
}

Tree makeHead(const master::AeroTriangulation& block) {
  Tree head;
  // Boost's XML writer turns the children of "<xmlattr>" into attributes, so Version becomes an
  // attribute of JobDefinition and not an element.
  addTreeValue(head, "TaskDefinition.JobDefinition.<xmlattr>.Version", "1.0");
  Tree& node = addChild(head, "TaskDefinition.Project.AT");
  addTreeValue(node, "ResultPath", toForwardSlashes(block.GetResultDir()));
  // Both point cloud keys are left out when the block has no clouds.
  if (const master::PointClouds* clouds = block.GetPointClouds()) {
    addTreeValue(node, "PointClouds", *clouds);
    addTreeValue(node, "PointCloudsFile", block.GetPointCloudDataDir());
  }
  return head;
}

Tree makeLodOptions(const ProductionScope& scope) {
  const master::Production& production = scope.production;
  Tree options;
  addTreeValue(options, "TileOverlap", tileOverlap(scope.block));
  addTreeValue(options, "Skirt", 0);
  addTreeValue(options, "ConstraintForceFlatten",
               scope.reconstruction.GetReconstructionOptions()->constraintForcePressFlag);
  addTreeValue(options, "TextureQuality", production.textureQuality);
  addTreeValue(options, "LodType", lodTypeOf(production.dataType));
  addTreeValue(options, "Format", formatOf(production.dataType));
  // The production's own options come after the common ones and go into the same tree, so their
  // keys stand beside "Format" and "LodType".
  if (production.option) production.option->WriteTaskOptions(options);
  // Only types that keep a JSON index have a name for it; for the others the pointer is null and
  // the key is left out.
  if (const char* index = jsonIndexName(production.dataType)) {
    addTreeValue(options, "scene_json", toForwardSlashes(scope.folder / index));
  }
  return options;
}

}  // namespace

// The layout is moved into its member first, and the body reads only that member. The loop below
// numbers the tiles 0, 1, 2 and so on in the order in which the layout is walked, which is not the
// order of submission.
TaskDefinitions::TaskDefinitions(const ProductionScope& scope, mvs::TileOutputs layout)
    : scope_(&scope),
      layout_(std::move(layout)),
      head_(makeHead(scope.block)),
      cachePath_(scope.reconstruction.GetCachePath()),
      imageCachePath_(scope.reconstruction.GetImageCachePath()) {
  for (const auto& [name, place] : layout_) tileIndices_.emplace(name, tileIndices_.size());

  const master::ReconstructionOptions& options = *scope.reconstruction.GetReconstructionOptions();
  // A mode outside Medium to Ultra is ignored, and the struct's default, Extra, stays.
  if (options.geometryPrecisionMode >= GeometryPrecisionMode::Medium &&
      options.geometryPrecisionMode <= GeometryPrecisionMode::Ultra) {
    mesh_.PrecisionMode = options.geometryPrecisionMode;
  }
  mesh_.NeedCloseMesh = options.holeFillingMode == master::HoleFillingMode::AllHoles;
  mesh_.Compress = options.compressTempEnable;
  // The production's option wins whenever there is one. The reconstruction's limit, or its
  // default, counts only for a production without options.
  mesh_.MaxTextureSize =
      scope.production.option
          ? scope.production.option->maxImageSize
          : options.maxTextureSize.value_or(master::ReconstructionOptions::kDefaultMaxTextureSize);
  mesh_.DownsampingMipMap = scope.reconstruction.GetGeometryDownsamping();
  mesh_.DownsampingMipMap_Texture = scope.reconstruction.GetTextureDownsamping();
  mesh_.LodMeshOptions = makeLodOptions(scope);
}

// The fast orthomosaic step must follow the constructor, since it replaces some of the values that
// the constructor took from the reconstruction.
std::optional<TaskDefinitions> TaskDefinitions::For(const ProductionScope& scope,
                                                    mvs::TileOutputs layout) {
  TaskDefinitions definitions(scope, std::move(layout));
  if (scope.production.dataType == DataType::FastOrthoMosaic &&
      !definitions.AddFastOrthoOptions()) {
    return std::nullopt;
  }
  return definitions;
}

bool TaskDefinitions::AddFastOrthoOptions() {
  if (!scope_->production.productionSrs) return false;
  // The extent covers all tiles of the reconstruction, not just those in the production, so each
  // task carries the same one whatever was selected.
  const auto extent = scope_->BoxOf(scope_->reconstruction.GetTiles(), scope_->outputSrs);
  if (!extent) return false;
  // These three replace the reconstruction's settings. The texture downsampling and the maximum
  // texture size stay as the constructor set them.
  mesh_.PrecisionMode = GeometryPrecisionMode::Medium;
  mesh_.NeedCloseMesh = true;
  mesh_.DownsampingMipMap = kFastOrthoDownsampling;
  addTreeValue(mesh_.LodMeshOptions, "Fast_Ortho_MaxImageSize", kFastOrthoImageSize);
  writePtreeValue(mesh_.LodMeshOptions, "Fast_Ortho_SamplingDistancee",
                  medianResolution(scope_->block));
  addExtent(mesh_.LodMeshOptions, "Fast_Ortho_Extent", *extent);
  return true;
}

Tree TaskDefinitions::buildProductionTaskProperty(const master::Tile& tile) const {
  Tree definition = head_;
  WriteReconstruction(addChild(definition, "TaskDefinition.Project.AT.Reconstruction"), tile);
  return definition;
}

void TaskDefinitions::WriteReconstruction(Tree& node, const master::Tile& tile) const {
  const Path name = toPath(tile.GetName());
  const Path working = toForwardSlashes(scope_->reconstructionFolder / name);
  // Tiles of this type publish straight into the production folder; with any other type, a tile
  // gets a subfolder of its own name there. The working folder is separate for each tile in both
  // cases.
  const bool tilesShareFolders = scope_->production.dataType == DataType::CesiumGlobal;
  addTreeValue(node, "TileName", tile.GetName());
  writePtreeValue(node, "TileReset", tile.resetMode);
  addTreeValue(node, "ReconSRS", scope_->reconSrs);
  addTreeValue(node, "OutputSRS", scope_->outputSrs);
  writePtreeValue(node, "MeshSRS", scope_->meshSrs);
  addTreeValue(node, "ResultPath", working);
  addTreeValue(node, "PublishPath",
               toForwardSlashes(tilesShareFolders ? scope_->folder : scope_->folder / name));
  addTreeValue(node, "CachePath", cachePath_);
  addTreeValue(node, "ImageCachePath", imageCachePath_);
  addTreeValue(node, "ViewPath", working / "camera.bin");
  addTreeValue(node, "GraphViewPath", working / "matchpairs.bin");
  WriteMeshOptions(addChild(node, "MVSOption"), tile);
}

void TaskDefinitions::WriteMeshOptions(Tree& node, const master::Tile& tile) const {
  addTreeValue(node, "Resolution", 0.0);
  addTreeValue(node, "NeedCloseMesh", mesh_.NeedCloseMesh);
  addTreeValue(node, "Compress", mesh_.Compress);
  addTreeValue(node, "Region", tile.tileBox);
  addTreeValue(node, "OverlappingRegion", tile.overlapBox);
  addTreeValue(node, "MaxTextureSize", mesh_.MaxTextureSize);
  addTreeValue(node, "PrecisionMode", mesh_.PrecisionMode);
  addUntexturedColor(node, kUntexturedGrey);
  addTreeValue(node, "DownsampingMipMap", mesh_.DownsampingMipMap);
  addTreeValue(node, "DownsampingMipMap_Texture", mesh_.DownsampingMipMap_Texture);
  addClipPolygons(node, scope_->clipPolygons);
  core::writePoint3D(addChild(node, "Origin"), scope_->origin);

  // The assignment copies the shared options into the new child and yields that child, so what is
  // added below belongs to this tile alone and mesh_ stays as it was.
  Tree& lodOptions = addChild(node, "LodMeshOptions") = mesh_.LodMeshOptions;
  WritePlaceInLayout(lodOptions, tile);
  // The count is that of the whole layout, and it is written even for a tile that has no place in
  // it.
  addTreeValue(lodOptions, "TileCount", layout_.size());
  addTreeValue(lodOptions, "LODSize", kLodSize);
}

void TaskDefinitions::WritePlaceInLayout(Tree& lodOptions, const master::Tile& tile) const {
  const auto found = layout_.find(tile.GetName());
  // A tile that the layout does not know gets no "TileIndex", and this is not an error.
  if (found == layout_.end()) return;
  const mvs::TileOutputInfo& place = found->second;
  if (scope_->production.dataType == DataType::I3S && !place.NodeId.empty()) {
    // "BBox" holds the box of the parent, not the tile's own, which is already in "Region". It is
    // left out when the parent box is not valid.
    addTreeValue(lodOptions, "TilePath", place.NodeId);
    if (place.ParentBox.IsValid()) addExtent(lodOptions, "BBox", place.ParentBox);
  }
  // This lookup cannot throw: the constructor numbered every name in the layout, and the tile was
  // found there above.
  addTreeValue(lodOptions, "TileIndex", tileIndices_.at(tile.GetName()));
}

}  // namespace quiltmere::production
