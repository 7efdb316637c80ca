#include "sdk/production/Submission.h"

#include "foundation/Parallel.h"
#include "foundation/text/Log.h"
#include "mvs/lodmesh/i3s/I3SSceneLayer.h"
#include "sdk/production/SceneFiles.h"
#include "sdk/production/TaskDefinition.h"
#include "sdk/production/TileJob.h"

namespace quiltmere::production {
namespace {

constexpr float kWholeJob = 100;

bool checkTileNames(const master::TileList& tiles) {
  return std::all_of(tiles.begin(), tiles.end(), [](const auto& tile) {
    return isPathComponent(tile->GetName()) ||
           fail("tile name is not a valid folder name:", tile->GetName());
  });
}

/// Tiles at one distance keep their order.
OrderedTiles orderFromCentre(const master::TileList& tiles, const Eigen::Vector3d& centre) {
  std::multimap<double, master::Tile*> byDistance;
  for (const auto& tile : tiles) {
    const double distance = (tile->tileBox.GetCenter() - centre).squaredNorm();
    byDistance.emplace(std::isnan(distance) ? HUGE_VAL : distance, tile.get());
  }
  OrderedTiles ordered;
  for (const auto& [distance, tile] : byDistance) ordered.push_back(tile);
  return ordered;
}

/// The views of each tile. All productions of a reconstruction share them, and the default one
/// writes them afresh.
bool writeTileFiles(const ProductionScope& scope) {
  const master::Production& production = scope.production;
  const bool written = production.isDefaultProduction.value_or(true)
                           ? scope.reconstruction.UpdateTileDataFor(production.tiles)
                           : scope.reconstruction.UpdateTileData();
  return written || fail("save tiles layout failed");
}

std::wstring jobNameOf(const ProductionScope& scope, const master::Tile& tile, std::size_t rank) {
  return utf8ToWide(concat(scope.block.GetName(), '_', scope.reconstruction.GetName(),
                           formatString("_%05zu_", rank), tile.GetName()));
}

bool submitTileJob(TileJobs& jobs, std::size_t index, job::FileJobTaskManager& queue,
                   const TaskDefinitions& definitions, master::Tile& tile) {
  const RefPtr<job::Task> task =
      job::Task::Create(definitions.buildProductionTaskProperty(tile), job::TaskType::Production);
  task->SetWorkLoad(kWholeJob);
  task->SetMessage(L"Starting Tile:" + tile.GetName());
  const RefPtr<job::Job> job = job::Job::Create();
  job->AddTask(task.get());
  return jobs.Send(index, queue, *job) || fail("Submit Rt job failed");
}

/// A tile's earlier job that is still planned or running, for instance one of a submission that
/// failed half-way, would be named by nothing once the tile has a new one, and two engines would
/// make the one tile. The ID that the tile recorded may have gone to another project's job, of a
/// submission cut off before its job went out: that job is not the tile's to cancel.
bool cancelEarlierJob(const job::FileJobTaskManager& queue, const ProductionScope& scope,
                      const master::Tile& tile) {
  constexpr job::Status kUnfinished = job::kPlanned | job::kRunning;
  const auto& id = tile.GetJobId();
  const auto isUnfinished = [&] { return queue.GetLayout().Locate(*id, kUnfinished) != nullptr; };
  if (!id || !isUnfinished()) return true;
  const RefPtr<job::FileJobTaskManager> ownQueue = queue.Clone();
  // A job's location never changes, and no other job gets its ID while its file is in the queue.
  const job::ProjectLocation location = ownQueue->GetJobLocation(*id, /*loadWhenMissing=*/true);
  const job::ProjectLocation tiles = jobLocationOf(scope, tile);
  if (location.path != tiles.path || location.subPath != tiles.subPath) {
    logWarning("the job that the tile names works for another project:", *id);
    return true;
  }
  return ownQueue->ChangeJobStatus(*id, job::kCancelled, {}, kUnfinished) || !isUnfinished() ||
         fail("the earlier job of the tile cannot be cancelled:", *id);
}

bool submitTiles(const job::FileJobTaskManager& queue, const ProductionScope& scope,
                 const TaskDefinitions& definitions, const OrderedTiles& tiles) {
  for (const master::Tile* tile : tiles) {
    if (tile->selectedToSubmit && !cancelEarlierJob(queue, scope, *tile)) return false;
  }
  TileJobs jobs(queue, scope);
  std::vector<std::optional<std::size_t>> indexes(tiles.size());
  for (std::size_t rank = 0; rank < tiles.size(); ++rank) {
    if (tiles[rank]->selectedToSubmit)
      indexes[rank] = jobs.Add(*tiles[rank], L"RT", jobNameOf(scope, *tiles[rank], rank));
  }
  if (!jobs.Record()) return false;

  std::atomic<bool> allAccepted{true};
  parallelFor(tiles.size(), [&](std::size_t rank) {
    if (!allAccepted || !indexes[rank]) return;
    const RefPtr<job::FileJobTaskManager> ownQueue = queue.Clone();
    if (!submitTileJob(jobs, *indexes[rank], *ownQueue, definitions, *tiles[rank]))
      allAccepted = false;
  });
  if (!allAccepted) {
    jobs.TakeBackUnsent();
    return false;
  }
  jobs.RecordMoved();
  return true;
}

/// 3D Tiles and I3S place their models on the earth: a block without a system has no place there.
/// 3D Tiles are geocentric, and a client's origin is moved into that system for them.
bool canPlaceOnTheEarth(master::Production& production) {
  const bool tiles3d =
      production.dataType == DataType::Cesium || production.dataType == DataType::CesiumGlobal;
  if (!tiles3d && production.dataType != DataType::I3S) return true;
  const master::Reconstruction* reconstruction = production.GetReconstruction();
  const master::AeroTriangulation* block =
      reconstruction ? reconstruction->GetAeroTriangulation() : nullptr;
  if (block && !block->IsGeographic()) {
    return fail(tiles3d ? "3D Tiles need a geographic block"
                        : "an I3S layer needs a geographic block");
  }
  if (tiles3d && !production.CanDeclareOrigin()) {
    return fail("the production's origin cannot be converted to ", core::kEcefDefinition);
  }
  return true;
}

/// Every tile's writer makes the outputs' system and converts into it from the block's frames: a
/// system that cannot be made here would fail every tile, once the jobs are out.
bool canWriteInOutputSystem(const ProductionScope& scope, const BoundingBox3D& region) {
  const RefPtr<core::SpatialReference> output =
      scope.outputSrs.empty() ? nullptr : core::SpatialReference::Create(L"", scope.outputSrs);
  if (!scope.outputSrs.empty() && !output) {
    return fail("the production's system cannot be made:", scope.outputSrs);
  }
  if (scope.production.dataType == DataType::I3S && !mvs::I3SSystemCodes::Parse(scope.outputSrs)) {
    return fail("Write Scene, invalid SRS:", scope.outputSrs);
  }
  const auto outputFromReconstruction = scope.Transformation(scope.reconSrs, scope.outputSrs);
  if (!outputFromReconstruction) return false;
  const bool reached = !*outputFromReconstruction ||
                       (*outputFromReconstruction)->Transform(region.GetCenter()).allFinite();
  if (!reached) return fail("the survey has no place in the production's system:", scope.outputSrs);
  return !scope.meshSrs || scope.Transformation(*scope.meshSrs, scope.outputSrs).has_value();
}

}  // namespace

bool submitMeshProduction(master::Production& production, const job::FileJobTaskManager& queue) {
  if (!canPlaceOnTheEarth(production)) return false;
  const auto scope = ProductionScope::Of(production);
  if (!scope || !checkTileNames(production.tiles)) return false;
  BoundingBox3D region;
  if (!scope->reconstruction.GetBoundingBox(region)) return false;
  if (!region.IsValid()) return fail("reconstruction bounding box is invalid");
  if (!canWriteInOutputSystem(*scope, region)) return false;
  scope->reconstruction.MarkReportDirty();
  scope->block.MarkModified();
  // The list keeps the tiles alive, should the reconstruction be divided anew on the way.
  const master::TileList submitted = production.tiles;
  const OrderedTiles tiles = orderFromCentre(submitted, region.GetCenter());
  const auto definitions = TaskDefinitions::For(*scope, layoutProductionTiles(*scope, tiles));
  if (!definitions) {
    return fail("build task property failed:", tiles.empty() ? L"" : tiles.front()->GetName());
  }

  logDebug("begin submit recon job");
  // An engine may finish a tile before the last job is out, and needs the index then.
  if (!writeTileFiles(*scope) || !writeSceneFiles(*scope, tiles, queue.GetLockType())) return false;
  // Engines may have taken the jobs that went out before a failure, so they stay, and the block
  // keeps them.
  if (!submitTiles(queue, *scope, *definitions, tiles)) return false;
  logDebug("end submit recon job");
  return true;
}

}  // namespace quiltmere::production
