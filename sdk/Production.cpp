#include <quiltmereSDK/Production.h>
#include <quiltmereSDK/ProductionOption.h>
#include <quiltmereSDK/Reconstruction.h>
#include <quiltmereSDK/Tile.h>

#include "master/project/AeroTriangulation.h"
#include "master/reconstruction/Reconstruction.h"
#include "sdk/HandleAccess.h"
#include "sdk/JobQueue.h"
#include "sdk/production/JobStatusQuery.h"
#include "sdk/production/Submission.h"

namespace quiltmereSDK {
namespace {

namespace production = quiltmere::production;

void takeTilesAndFolder(master::Production& created, master::Reconstruction& reconstruction) {
  const bool first = reconstruction.GetProductions().empty();
  if (first) {
    created.tiles = reconstruction.GetTiles();
  } else {
    created.CopyTiles(reconstruction.GetTiles());
  }
  created.isDefaultProduction = first;
  // In the reconstruction's result folder, which keeps its place through renames.
  created.productionPath = reconstruction.FindFreeProductionPath(
      first ? reconstruction.GetFolderName() : created.GetName());
}

master::OptionType optionTypeFor(Production::DataType type) {
  switch (type) {
    case Production::DataType::Cesium:
      return master::OptionType::Cesium;
    case Production::DataType::LAS:
      return master::OptionType::Las;
    case Production::DataType::FBX:
      return master::OptionType::FBX;
    case Production::DataType::DomDsm:
      return master::OptionType::DomDsm;
    default:
      return master::OptionType::Model;
  }
}

}  // namespace

Production* Production::Create(Reconstruction* reconstruction, const std::wstring& name) {
  return guarded([&]() -> Production* {
    master::Reconstruction* owner = modelOf(reconstruction);
    if (!owner || !owner->GetAeroTriangulation()) return nullptr;
    const RefPtr<master::Production> created =
        owner->CreateProduction(name, master::ProductionRegion::UseBoundingBox);
    if (created) takeTilesAndFolder(*created, *owner);
    return wrapOrNull<Production>(created.get());
  });
}

bool Production::OpenQueue() {
  if (queue_) return true;
  const master::Reconstruction* reconstruction = model()->GetReconstruction();
  const auto* block = reconstruction ? reconstruction->GetAeroTriangulation() : nullptr;
  queue_ = quiltmere::openJobQueue(block ? block->GetProject() : nullptr).get();
  return queue_ || fail("Init JobTaskManager Failed");
}

bool Production::SubmitProductionJob() {
  return guarded([&] {
    if (!OpenQueue()) return false;
    if (GetDataType() == DataType::DomDsm) return production::SubmitDOMDSM(*model());
    return production::submitMeshProduction(*model(), *queue_.As<job::FileJobTaskManager>());
  });
}

JobStatus Production::GetProductionJobStatus(double& percent,
                                             std::vector<TileJobRunningInfo>& infos) {
  return guarded([&] {
    if (!OpenQueue()) return JobStatus::Unknown;
    return production::queryProductionStatus(*model(), *queue_.As<job::FileJobTaskManager>(),
                                             percent, infos);
  });
}

std::wstring Production::GetProductionPath() {
  return guarded([&] { return quiltmere::toWide(model()->GetProductionPath()); });
}

bool Production::GetTiles(std::vector<SmartPtr<Tile>>& tiles) {
  guarded([&] { appendHandles(tiles, model()->tiles); });
  return true;
}

void Production::SetTiles(std::vector<SmartPtr<Tile>>& tiles) {
  guarded([&] {
    model()->ClearTiles();
    for (const auto& tile : tiles) model()->tiles.Add(modelOf(tile.get()));
  });
}

Production::DataType Production::GetDataType() { return static_cast<DataType>(model()->dataType); }

void Production::SetDataType(DataType type) {
  model()->dataType = static_cast<master::Production::DataType>(type);
}

void Production::SetProductionOption(ProductionOption* option) {
  using Type = ProductionOption::OptionType;
  if (!modelOf(option)) return;
  const Type type = option->GetType();
  if (type == Type::Las || type == Type::DomDsm || type == Type::Cesium) {
    model()->option = modelOf(option);
  }
}

int Production::GetMaxImageSize() const {
  const auto& option = model()->option;
  return option ? option->maxImageSize : master::ProductionOption::kDefaultMaxImageSize;
}

void Production::SetMaxImageSize(int size) {
  guarded([&] {
    auto& option = model()->option;
    if (!option) option = master::ProductionOption::Create(optionTypeFor(GetDataType()));
    option->maxImageSize = size;
  });
}

int Production::GetTextureQuality() const { return model()->textureQuality; }
void Production::SetTextureQuality(int quality) { model()->textureQuality = quality; }

boost::optional<std::string> Production::GetProductionSrs() {
  return guarded([&] { return model()->productionSrs; });
}

void Production::SetProductionSrs(const std::string& definition) {
  guarded([&] { model()->productionSrs = definition; });
}

const boost::optional<Eigen::Vector3d>& Production::GetSRSOrigin() const {
  return guardedReference([&]() -> const auto& { return model()->GetSRSOrigin(); });
}

void Production::SetSRSOrigin(const boost::optional<Eigen::Vector3d>& origin) {
  model()->SetSRSOrigin(origin);
}

}  // namespace quiltmereSDK
