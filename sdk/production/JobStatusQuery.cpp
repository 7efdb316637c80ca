#include "sdk/production/JobStatusQuery.h"

#include "foundation/storage/LanguageTools.h"
#include "foundation/text/Log.h"
#include "master/project/AeroTriangulation.h"
#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::production {
namespace {

using quiltmereSDK::JobStatus;
using quiltmereSDK::TileJobRunningInfo;

constexpr double kDone = 100;

TileJobRunningInfo infoOfCompleted(const master::Tile& tile) {
  return {JobStatus::Completed, tile.GetName(),      translate(L"Complete"),
          tile.runHost,         tile.lastUpdateTime, kDone};
}

std::optional<TileJobRunningInfo> GetTileJobRunningInfoByJobID(const master::Tile& tile,
                                                               job::FileJobTaskManager& queue) {
  job::JobFeedbackRecord feedback;
  if (!queue.GetJobFeedbackByPath(tile.GetJobFeedbackPath(), tile.GetJobId().value_or(L""),
                                  feedback)) {
    return std::nullopt;
  }
  const std::string updated =
      feedback.lastUpdateTime ? formatLocalTime(*feedback.lastUpdateTime) : "";
  return TileJobRunningInfo{static_cast<JobStatus>(feedback.status),
                            tile.GetName(),
                            feedback.message,
                            feedback.runHost,
                            utf8ToWide(updated),
                            feedback.percent};
}

void rememberCompletion(master::Tile& tile, const TileJobRunningInfo& info) {
  tile.completed = true;
  tile.runHost = info.RunHost;
  tile.lastUpdateTime = info.LastUpdateTime;
  const master::Reconstruction* reconstruction = tile.GetReconstruction();
  if (auto* block = reconstruction ? reconstruction->GetAeroTriangulation() : nullptr)
    block->MarkModified();
}

JobStatus combine(const std::vector<TileJobRunningInfo>& infos) {
  const auto count = [&](JobStatus status) -> std::size_t {
    return std::count_if(infos.begin(), infos.end(),
                         [&](const auto& info) { return info.Status == status; });
  };
  const std::size_t completed = count(JobStatus::Completed);
  const std::size_t cancelled = count(JobStatus::Cancelled);
  if (count(JobStatus::Running) > 0) return JobStatus::Running;
  if (count(JobStatus::Planned) == infos.size()) return JobStatus::Planned;
  if (cancelled == infos.size()) return JobStatus::Cancelled;
  if (count(JobStatus::Failed) > 0) return JobStatus::Failed;
  if (completed + cancelled == infos.size()) return JobStatus::Completed;
  return completed > 0 ? JobStatus::Running : JobStatus::Planned;
}

}  // namespace

JobStatus queryProductionStatus(master::Production& production, job::FileJobTaskManager& queue,
                                double& percent, std::vector<TileJobRunningInfo>& infos) {
  const auto counts = [](const auto& tile) { return tile->GetJobId() || tile->completed; };
  const auto tileCount =
      static_cast<double>(std::count_if(production.tiles.begin(), production.tiles.end(), counts));
  percent = 0;
  infos.clear();
  for (const auto& tile : production.tiles) {
    if (!counts(tile)) continue;
    const auto info =
        tile->completed ? infoOfCompleted(*tile) : GetTileJobRunningInfoByJobID(*tile, queue);
    if (!info) {
      logError("Get Tile Job Running Info By JobID  Failed");
      return JobStatus::Unknown;
    }
    if (!tile->completed && info->Status == JobStatus::Completed) rememberCompletion(*tile, *info);
    percent += info->Percent / tileCount;
    infos.push_back(*info);
  }
  const JobStatus status = combine(infos);
  if (status == JobStatus::Completed) percent = kDone;
  return status;
}

}  // namespace quiltmere::production
