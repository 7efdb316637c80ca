#include "master/reconstruction/Reconstruction.h"

#include <set>

#include <quiltmereSDK/AeroTriangulation.h>
#include <quiltmereSDK/Production.h>
#include <quiltmereSDK/Reconstruction.h>
#include <quiltmereSDK/ReconstructionRestriction.h>
#include <quiltmereSDK/Tile.h>

#include "master/project/AeroTriangulation.h"
#include "sdk/HandleAccess.h"

namespace quiltmereSDK {
namespace {

template <class Field>
void changeTiling(master::Reconstruction& reconstruction, Field master::Tiling::*field,
                  const Field& value) {
  guarded([&] {
    master::Tiling tiling = reconstruction.GetTiling();
    tiling.*field = value;
    reconstruction.SetTiling(tiling);
  });
}

}  // namespace

Reconstruction* Reconstruction::Create(const std::wstring& name, AeroTriangulation* block) {
  return guarded([&]() -> Reconstruction* {
    master::AeroTriangulation* owner = modelOf(block);
    if (!owner || (!owner->IsLoaded() && !owner->Load().Succeeded())) {
      quiltmere::logError("Load AT Failed");
      return nullptr;
    }
    return wrapOrNull<Reconstruction>(master::Reconstruction::Create(name, owner));
  });
}

bool Reconstruction::Save() {
  return guarded([&] { return model()->UpdateTileData(); });
}

void Reconstruction::SetChanged() {
  guarded([&] { model()->MarkModified(); });
}

const std::string& Reconstruction::GetSpatialReference() const {
  return model()->GetSpatialReference();
}

bool Reconstruction::SetSpatialReference(const std::string& definition) {
  return guarded([&] { return model()->SetSpatialReference(definition); });
}

BoundingBox3D Reconstruction::GetBoundingBox() const {
  BoundingBox3D box;
  guarded([&] { model()->GetBoundingBox(box); });
  return box;
}

void Reconstruction::SetBoundingBox(const BoundingBox3D& box) {
  guarded([&] { model()->SetBoundingBox(box); });
}

std::vector<SmartPtr<ReconstructionRestriction>> Reconstruction::GetReconstructionRestrictions() {
  return guarded([&] {
    std::vector<SmartPtr<ReconstructionRestriction>> copies;
    for (const auto& restriction : model()->GetRestrictions()) {
      const SmartPtr<ReconstructionRestriction> copy = ReconstructionRestriction::Create();
      if (!copy) throw std::bad_alloc();
      copy->SetName(restriction->GetName());
      copy->GetPolygon() = restriction->polygon;
      copies.push_back(copy);
    }
    return copies;
  });
}

void Reconstruction::SetReconstructionRestrictions(
    const std::vector<SmartPtr<ReconstructionRestriction>>& restrictions) {
  guarded([&] {
    master::RestrictionList copies;
    std::set<std::wstring> names;
    for (const auto& restriction : restrictions) {
      if (!restriction) continue;
      if (!names.insert(restriction->GetName()).second)
        return quiltmere::logError("duplicate names");
      const RefPtr<master::ReconstructionRestriction> copy = new master::ReconstructionRestriction;
      copy->SetName(restriction->GetName());
      copy->polygon = restriction->GetPolygon();
      copies.push_back(copy);
    }
    if (!copies.empty()) model()->SetRestrictions(std::move(copies));
  });
}

Reconstruction::TilingMode Reconstruction::GetTilingMode() const {
  return static_cast<TilingMode>(model()->GetTiling().mode);
}

void Reconstruction::SetTilingMode(TilingMode mode) {
  changeTiling(*model(), &master::Tiling::mode, static_cast<master::TilingMode>(mode));
}

double Reconstruction::GetTileSize() const { return model()->GetTiling().tileSize; }

void Reconstruction::SetTileSize(double size) {
  changeTiling(*model(), &master::Tiling::tileSize, size);
}

Reconstruction::OriginMode Reconstruction::GetOriginMode() const {
  return static_cast<OriginMode>(model()->GetTiling().oriMode);
}

void Reconstruction::SetOriginMode(OriginMode mode) {
  changeTiling(*model(), &master::Tiling::oriMode, static_cast<master::OriginMode>(mode));
}

const Eigen::Vector3d& Reconstruction::GetOrigin() const { return model()->GetTiling().origin; }

void Reconstruction::SetOrigin(const Eigen::Vector3d& origin) {
  changeTiling(*model(), &master::Tiling::origin, origin);
}

bool Reconstruction::GetTiles(std::vector<SmartPtr<Tile>>& tiles) {
  guarded([&] { appendHandles(tiles, model()->GetTiles()); });
  return true;
}

std::uint64_t Reconstruction::GetNumberTiles() {
  return guarded([&] { return model()->GetTiles().size(); });
}

double Reconstruction::GetSuitableTileSize() {
  return guarded([&] {
    double lower = 0;
    double upper = 0;
    model()->GetSuitableTileSize(lower, upper);
    return (lower + upper) / 2;
  });
}

double Reconstruction::EstimateMaximumMemoryUsageForTiles() {
  return guarded([&] { return model()->EstimateMaximumMemoryUsageForTiles(model()->GetTiles()); });
}

double Reconstruction::GetTileSizeByMaximumMemory(double maximumMemory) {
  return guarded([&] { return model()->GetTileSizeByMaximumMemory(maximumMemory); });
}

Reconstruction::GeometryPrecisionMode Reconstruction::GetGeometryPrecisionMode() const {
  return static_cast<GeometryPrecisionMode>(
      model()->GetReconstructionOptions()->geometryPrecisionMode);
}

void Reconstruction::SetGeometryPrecisionMode(GeometryPrecisionMode mode) {
  guarded([&] {
    const RefPtr<master::ReconstructionOptions> options =
        model()->GetReconstructionOptions()->Clone();
    options->geometryPrecisionMode = static_cast<master::GeometryPrecisionMode>(mode);
    model()->SetOptions(options.get());
  });
}

int Reconstruction::GetGeometryDownsamping() const { return model()->GetGeometryDownsamping(); }
int Reconstruction::GetTextureDownsamping() const { return model()->GetTextureDownsamping(); }

void Reconstruction::SetGeometryDownsamping(int level) {
  if (level >= 0) model()->SetGeometryDownsamping(level);
}

void Reconstruction::SetTextureDownsamping(int level) {
  if (level >= 0) model()->SetTextureDownsamping(level);
}

bool Reconstruction::AddProduction(Production* production) {
  return guarded([&] { return model()->AddProduction(modelOf(production)); });
}

std::uint64_t Reconstruction::GetNumProduction() const { return model()->GetProductions().size(); }

Production* Reconstruction::GetProduction(std::uint64_t index) {
  if (index >= GetNumProduction()) return nullptr;
  return guarded([&] { return wrap<Production>(model()->GetProductions()[index].get()); });
}

boost::filesystem::path Reconstruction::GetReconstructionPath() const {
  return guarded([&] { return model()->GetReconstructionPath(); });
}

boost::filesystem::path Reconstruction::GetReconstructionResultPath() const {
  return guarded([&] { return model()->GetReconstructionResultPath(); });
}

std::wstring Reconstruction::GetCachePath() {
  return guarded([&] { return quiltmere::toWide(model()->GetCachePath()); });
}

void Reconstruction::SetCachePath(const std::wstring& folder) {
  guarded([&] { model()->SetCachePath(quiltmere::toPath(folder)); });
}

std::wstring Reconstruction::GetImageCachePath() {
  return guarded([&] { return quiltmere::toWide(model()->GetImageCachePath()); });
}

void Reconstruction::SetImageCachePath(const std::wstring& folder) {
  guarded([&] { model()->SetImageCachePath(quiltmere::toPath(folder)); });
}

}  // namespace quiltmereSDK
