/*
 * Gathers what the raster and scene code needs to know of a production into one value: its owners,
 * folders, coordinate systems, origin and clip polygons. The factory checks the chain of owners
 * and both folders before it asks for anything else, and works out the local frames for a
 * geographic block alone. Transformations are made on demand from the definitions kept in the
 * value.
 */
#include "sdk/production/ProductionScope.h"

#include "core/geodesy/WGS84Ellipsoid.h"
#include "foundation/text/Log.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"

namespace quiltmere::production {
namespace {

// With photos the mesh frame is the ENU frame, set or not. With point clouds alone it is the
// system of the first cloud, whatever the others use. With neither it stays unset.
void findFrames(ProductionScope& scope) {
  if (Eigen::Vector2d origin; scope.block.GetENUOrigin(origin)) {
    scope.enuSrs = core::makeENUDefinition(origin[0], origin[1]);
  }
  const master::PointClouds* clouds = scope.block.GetPointClouds();
  if (scope.block.GetPhotoGroups()->GetNumPhotos() > 0) {
    scope.meshSrs = scope.enuSrs;
  } else if (clouds && clouds->GetSize() > 0) {
    scope.meshSrs = clouds->GetPointCloud(0)->GetSRS();
  }
}

std::vector<quiltmereSDK::Polygon2D> clipPolygonsOf(master::Reconstruction& reconstruction) {
  std::vector<quiltmereSDK::Polygon2D> polygons;
  for (const auto& restriction : reconstruction.GetRestrictions())
    polygons.push_back(restriction->polygon);
  if (const auto* outline = reconstruction.GetFitPhotosPolygon()) polygons.push_back(*outline);
  return polygons;
}

}  // namespace

std::optional<ProductionScope> ProductionScope::Of(master::Production& production) {
  master::Reconstruction* reconstruction = production.GetReconstruction();
  master::AeroTriangulation* block =
      reconstruction ? reconstruction->GetAeroTriangulation() : nullptr;
  if (!block || !block->GetProject()) {
    logError("the production no longer belongs to a project:", production.GetName());
    return std::nullopt;
  }
  // The scope holds references to all four, so the production and its owners must outlive it.
  ProductionScope scope{production, *reconstruction, *block, *block->GetProject()};
  scope.folder = production.GetProductionPath();
  scope.reconstructionFolder = reconstruction->GetReconstructionPath();
  if (scope.folder.empty() || scope.reconstructionFolder.empty()) {
    logError("the production has no folder inside its project:", production.GetName());
    return std::nullopt;
  }
  scope.geographic = block->IsGeographic();
  scope.reconSrs = reconstruction->GetSpatialReference();
  scope.outputSrs = production.GetOutputSrs();
  if (scope.geographic) findFrames(scope);
  scope.origin = production.GetDeclaredOrigin().value_or(Eigen::Vector3d::Zero());
  scope.clipPolygons = clipPolygonsOf(*reconstruction);
  return scope;
}

std::optional<RefPtr<core::SRSTransformation>> ProductionScope::Transformation(
    const std::string& from, const std::string& to) const {
  // The null pointer inside the optional means success. Callers test the optional for failure
  // first, and then the pointer for whether there is anything to transform.
  if (!geographic) return RefPtr<core::SRSTransformation>();
  if (auto transformation = core::makeTransformation(from, to)) return transformation;
  logError("cannot transform from \"", from, "\" to \"", to, '"');
  return std::nullopt;
}

std::string dataTypeToString(DataType type) {
  constexpr const char* kNames[] = {
      "OSGB", "CESIUM",  "LAS", "FBX", "OBJ", "CESIUM_GLOBAL", "I3S", "S3M", "FAST ORTHO MOSAIC",
      "DAE",  "DOM/DSM", "3MX"};
  const auto index = static_cast<std::size_t>(type);
  // Names are found by position, so the table must follow the enumerators' values. A negative
  // value becomes a huge index in the cast, and falls back to the first name like one past the
  // end.
  return kNames[index < std::size(kNames) ? index : 0];
}

}  // namespace quiltmere::production
