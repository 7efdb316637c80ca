/*
 * Submits the orthophoto and surface model of a production as one job, which stands behind a
 * single tile. The parts are computed and the queue is opened before the production's tile list is
 * replaced, so a failure up to then leaves the list alone. The new tile is recorded before the job
 * is sent, and if either step fails the former list is put back. The job itself renders groups of
 * parts, gathers them at a marker and then merges.
 */
#include "foundation/text/Log.h"
#include "sdk/JobQueue.h"
#include "sdk/production/RasterParts.h"
#include "sdk/production/Submission.h"
#include "sdk/production/TaskForms.h"
#include "sdk/production/TileJob.h"

namespace quiltmere::production {
namespace {

using Parts = std::vector<RasterPartInfo>;

constexpr wchar_t kRaster[] = L"Raster";
constexpr std::size_t kPartsPerTask = 10;
constexpr float kRenderingWorkLoad = 90;
constexpr float kMergingWorkLoad = 10;

// Rendering and merging tasks share these options; they differ only in what is added to the tree
// afterwards.
void writeDomDsmTaskOptions(Tree& node, const ProductionScope& scope,
                            const master::DomDsmProductionOption& option) {
  addTreeValue(node, "OutDir", scope.folder);
  addTreeValue(node, "SamplingDistance", option.samplingDistance);
  addTreeValue(node, "InternalSRS", scope.enuSrs.value_or(""));
  addTreeValue(node, "ReconsSRS", scope.reconSrs);
  addTreeValue(node, "OrthoSRS", scope.production.productionSrs.value_or(""));
  addTreeValue(node, "ReconsPath", scope.reconstructionFolder);
  addUntexturedColor(node, option.unTexturedColor);
  addTreeValue(node, "NoDataHeight", static_cast<float>(option.dsmDefaultData));
  addTreeValue(node, "ExportDOM", option.hasDom);
  addTreeValue(node, "ExportDSM", option.hasDsm);
  addTreeValue(node, "Down", true);
  addTreeValue(node, "Merge", false);
  addTreeValue(node, "OptimizedOrthophoto", false);
  addClipPolygons(node, scope.clipPolygons);
}

void writeTile(Tree& node, const mvs::TileLayoutInfo& tile) {
  addTreeValue(node, "TileName", tile.Name);
  addTreeValues(node, {"TileRetouchNames", "TileRetouchName"}, tile.RetouchNames);
  addTreeValue(node, "BoundingBox", tile.BoundingBox);
  addTreeValue(node, "OverlapBoundingBox", tile.OverlapBoundingBox);
}

// The definition is taken by value, so each task adds its parts to a copy of its own. With a
// shared tree, the parts of one task would pile up in the next.
Tree withParts(Tree definition, Parts::const_iterator first, Parts::const_iterator last) {
  for (auto part = first; part != last; ++part) {
    Tree& node = addChild(definition, "TaskDefinition.Parts.Part");
    addTreeValue(node, "Name", part->Name);
    addTreeValues(node, {"Tiles", "Tile"}, part->Tiles, writeTile);
    addTreeValue(node, "BoundingBox", part->BoundingBox);
  }
  return definition;
}

// The local pointer ends with this function, so the returned reference relies on the job to keep
// the task.
job::Task& addTask(job::Job& job, const Tree& definition, job::TaskType type, float workLoad) {
  const RefPtr<job::Task> task = job::Task::Create(definition, type);
  task->SetWorkLoad(workLoad);
  job.AddTask(task.get());
  return *task;
}

/// Rendering tasks side by side, a marker that waits for them all, and then the merge.
RefPtr<job::Job> makeRasterJob(const ProductionScope& scope, const Parts& parts) {
  // The option is dereferenced without a test. That holds because `computeRasterParts` returns
  // parts only when the option is of this class.
  const auto& option = *scope.OptionAs<master::DomDsmProductionOption>();
  Tree common;
  writeDomDsmTaskOptions(addChild(common, "TaskDefinition.DOMOptions"), scope, option);
  RefPtr<job::Job> job = job::Job::Create();

  // Made before the tasks that it waits for, because the loop below needs its ID for each
  // dependency.
  job::Task& marker = addTask(*job, {}, job::TaskType::None, 0);
  marker.SetMessage(L"tile raster tasks completed");
  // The flag is added to the status bits that the task already has, so none of them is lost.
  marker.SetStatus(marker.GetStatus() | job::kMarker);

  // Rounded up: 25 parts give 34 / 10 = 3 tasks, of 10, 10 and 5 parts. Each gets a work load of
  // 30 whatever its number of parts, and with the merge's 10 the job comes to 100.
  const std::size_t taskCount = (parts.size() + kPartsPerTask - 1) / kPartsPerTask;
  for (auto first = parts.begin(); first != parts.end();) {
    const auto last = first + std::min<std::ptrdiff_t>(kPartsPerTask, parts.end() - first);
    const job::Task& rendering =
        addTask(*job, withParts(common, first, last), job::TaskType::Raster,
                kRenderingWorkLoad / static_cast<float>(taskCount));
    // The first ID waits for the second. Rendering tasks depend on the parent alone and not on
    // each other, which lets them run side by side.
    job->AddDependency(rendering.GetID(), job::kParentTaskId);
    job->AddDependency(marker.GetID(), rendering.GetID());
    first = last;
  }

  Tree merging = withParts(common, parts.begin(), parts.end());
  // This entry stands beside the `DOMOptions` node, whose own "Merge" stays false. Rendering tasks
  // have no such entry, while the last task is added even when the option is off and then carries
  // false.
  addTreeValue(merging, "TaskDefinition.Merge", option.mergeImage);
  job->AddDependency(addTask(*job, merging, job::TaskType::Raster, kMergingWorkLoad).GetID(),
                     marker.GetID());
  return job;
}

}  // namespace

bool SubmitDOMDSM(master::Production& production) {
  const auto scope = ProductionScope::Of(production);
  if (!scope) return false;
  const auto parts = computeRasterParts(*scope);
  if (!parts) return fail("Get DOM Parts Failed");
  // The job would hold nothing but its marker and the merge, and would read as running for ever.
  if (parts->empty()) {
    return fail("no raster part meets a tile with a job; submit the meshes first:",
                scope->reconstruction.GetName());
  }
  logDebug("Create Raster Task,num blocks:", parts->size());
  const auto queue = openJobQueueWithLockType(scope->project);
  if (!queue) return fail("Init JobTaskManager Failed");
  const RefPtr<master::Tile> tile = master::Tile::Create(&scope->reconstruction);
  tile->SetName(kRaster);
  // Until the new job is queued, the tile of the last one is all that can follow or cancel it.
  const master::TileList lastTiles = production.tiles;
  production.ClearTiles();
  production.tiles.Add(tile.get());
  TileJobs jobs(*queue, *scope);
  // The index names this tile's job within `jobs`, and `Send` needs it below.
  const std::size_t index = jobs.Add(*tile, kRaster, scope->reconstruction.GetName());
  if (!jobs.Record()) {
    production.tiles = lastTiles;
    return false;
  }
  // By now the tile has been recorded, so a failure here takes more than the old list: the job
  // that was not sent is taken back as well.
  if (!jobs.Send(index, *queue, *makeRasterJob(*scope, *parts))) {
    production.tiles = lastTiles;
    jobs.TakeBackUnsent();
    logDebug("Finish Create Raster Task");
    return false;
  }
  jobs.RecordMoved();
  return true;
}

}  // namespace quiltmere::production
