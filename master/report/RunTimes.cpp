/*
 * Measures how long four steps of a block's job took, and turns a duration into text. GetRunTimes
 * finds the job through the queue of the block's project and reads the times from its tasks. Two
 * steps are measured across all their tasks, the other two by one task each. formatDuration works
 * on its own.
 */
#include "master/report/RunTimes.h"

#include "foundation/storage/LanguageTools.h"
#include "job/FileJobTaskManager.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "master/project/ProjectQueue.h"

namespace quiltmere::master {
namespace {

using Duration = ReportRunTimes::Duration;
using job::TaskType;

/// The span of all tasks of a step that runs on many engines at once.
Duration spanOfAll(const job::Job& job, TaskType type) {
  std::optional<std::pair<Time, Time>> span;
  for (const auto& [id, task] : job.GetTasks()) {
    if (task->GetType() != type) continue;
    const job::RunInfo& run = task->GetRunInfo();
    if (!span) span.emplace(run.runStartTime, run.runEndTime);
    // Overlapping tasks are not added up: 10:00 to 10:20 and 10:05 to 10:40 give 40 minutes, not
    // 55.
    span = {std::min(span->first, run.runStartTime), std::max(span->second, run.runEndTime)};
  }
  return span ? span->second - span->first : Duration();
}

// Each match overwrites the one before, so the last listed task counts; without a match the span
// is zero.
Duration spanOfLast(const job::Job& job, TaskType type) {
  Duration span;
  for (const auto& [id, task] : job.GetTasks()) {
    if (task->GetType() == type)
      span = task->GetRunInfo().runEndTime - task->GetRunInfo().runStartTime;
  }
  return span;
}

std::string withUnit(std::int64_t amount, const wchar_t* unitKey) {
  // The parts of a negative duration are negative themselves, and formatDuration has already
  // written the sign.
  return concat(formatString("%02lld", static_cast<long long>(std::abs(amount))),
                translate(unitKey));
}

}  // namespace

std::optional<ReportRunTimes> GetRunTimes(const AeroTriangulation& block) {
  const Project* project = block.GetProject();
  const auto jobId = block.GetJobId();
  if (!jobId || !project) return std::nullopt;
  const RefPtr<job::FileJobTaskManager> queue = openProjectQueue(*project);
  const RefPtr<job::Job> job = queue ? queue->GetJob(*jobId, job::kAnyStatus) : nullptr;
  if (!job) return std::nullopt;
  return ReportRunTimes{
      spanOfAll(*job, TaskType::FeatureExtraction), spanOfLast(*job, TaskType::ImageSimilarity),
      spanOfAll(*job, TaskType::FeatureMatching), spanOfLast(*job, TaskType::Adjustment)};
}

std::string formatDuration(const Duration& duration) {
  // Special values have no usable hours or minutes, so they must leave before the parts are read.
  if (duration.is_not_a_date_time()) return "not-a-date-time";
  if (duration.is_special()) return duration.is_neg_infinity() ? "-infinity" : "+infinity";
  std::string text = duration.is_negative() ? "-" : "";
  // 3605 seconds give 01 hours and 05 seconds, without minutes.
  if (duration.hours() != 0) text += withUnit(duration.hours(), L"时");
  if (duration.minutes() != 0) text += withUnit(duration.minutes(), L"分");
  return text + withUnit(duration.seconds(), L"秒");
}

}  // namespace quiltmere::master
