#include "master/project/AeroTriangulation.h"

#include <quiltmereSDK/ATOptions.h>
#include <quiltmereSDK/AeroTriangulation.h>
#include <quiltmereSDK/ControlPoint.h>
#include <quiltmereSDK/ControlPointsManager.h>
#include <quiltmereSDK/PhotoGroups.h>
#include <quiltmereSDK/PointClouds.h>
#include <quiltmereSDK/Reconstruction.h>

#include "master/exchange/ImportExportProjectCC.h"
#include "master/photo/PhotoGroups.h"
#include "master/pointcloud/PointClouds.h"
#include "master/project/ATOptions.h"
#include "master/project/ControlPoints.h"
#include "master/project/Project.h"
#include "master/project/ProjectQueue.h"
#include "master/reconstruction/Reconstruction.h"
#include "master/report/ATReport.h"
#include "sdk/ATJob.h"
#include "sdk/HandleAccess.h"
#include "sdk/JobQueue.h"

namespace quiltmereSDK {

using quiltmere::Path;

namespace {

constexpr double kCompletedPercent = 100;

bool requireCompleted(const master::AeroTriangulation& block) {
  return block.IsCompleted() || fail("AT is not completed");
}

JobStatus unknownStatus(const char* reason) {
  quiltmere::logError(reason);
  return JobStatus::Unknown;
}

master::ATExportOptions exportOptionsFrom(const ExportOption& option) {
  master::ATExportOptions options;
  options.SRSDefinition = option.srsDefinition;
  options.ExportTiePoints = option.exportTiePoints;
  options.ExportPoseMetadata = option.exportPoseMetadata;
  options.RotationForm = static_cast<master::RotationForm>(option.orientation);
  options.OrientationCode = option.orientation;
  return options;
}

CalibrationPoint exported(const core::CalibrationPoint& track) {
  using Track = core::CalibrationPoint;
  CalibrationPoint point{track.position,
                         {},
                         track.flags[Track::kRed],
                         track.flags[Track::kGreen],
                         track.flags[Track::kBlue]};
  point.measurements.reserve(track.measurements.size());
  for (const auto& seen : track.measurements)
    point.measurements.push_back({seen.viewId, seen.pixel});
  return point;
}

}  // namespace

bool AeroTriangulation::SumbitATJob() {
  return guarded([&] { return quiltmere::submitATJob(*model()); });
}

JobStatus AeroTriangulation::GetATJobStatus(double& percent) {
  return guarded([&] {
    master::AeroTriangulation& block = *model();
    if (!block.Load().Succeeded()) return unknownStatus("load at failed");
    if (!block.IsCompleted()) {
      if (!queue_) queue_ = quiltmere::openJobQueue(block.GetProject()).get();
      if (!queue_) return unknownStatus("Init JobTaskManager Failed");
      job::JobFeedbackRecord feedback;
      auto* queue = queue_.As<job::FileJobTaskManager>();
      if (!queue->GetJobFeedbackByPath(quiltmere::getATFeedbackFile(block),
                                       block.GetJobId().value_or(L""), feedback)) {
        return unknownStatus("Get Job Feedback Failed");
      }
      if (feedback.status != job::kCompleted) {
        percent = feedback.percent;
        return static_cast<JobStatus>(feedback.status);
      }
      if (!quiltmere::completeATJob(block)) return JobStatus::Unknown;
    }
    percent = kCompletedPercent;
    return JobStatus::Completed;
  });
}

boost::optional<Path> AeroTriangulation::GetJobFeedback() {
  return guarded([&] { return boost::make_optional(quiltmere::getATFeedbackFile(*model())); });
}

boost::optional<std::wstring> AeroTriangulation::GetJobId() {
  return guarded([&] { return model()->GetJobId(); });
}

void AeroTriangulation::SetCompleted() {
  guarded([&] { model()->SetCompleted(true); });
}

bool AeroTriangulation::ExportAT(const Path& file, const ExportOption& option) {
  return guarded([&] {
    if (!requireCompleted(*model())) return false;
    const RefPtr<master::ImportExportProjectCC> exporter = master::ImportExportProjectCC::Create();
    if (exporter->ExportAT(file, model(), exportOptionsFrom(option))) return true;
    quiltmere::printLine("Export AT Result Failed");
    return false;
  });
}

bool AeroTriangulation::ExportATReport(const Path& file) {
  return guarded([&] {
    if (!requireCompleted(*model())) return false;
    const RefPtr<master::ATReport> report = master::ATReport::Create(model());
    if (!report) return fail("Create ATReport Failed");
    // The page has told which folder or file it could not write.
    return report->WriteHTML(file) || fail("write html report Failed.", file);
  });
}

bool AeroTriangulation::GetTracks(std::vector<CalibrationPoint>& tracks) const {
  return guarded([&] {
    if (const auto result = model()->Load(); !result.Succeeded())
      return fail("Load AT failed!", result.message);
    const auto& stored = model()->GetTracks();
    if (!stored) return fail("AT result cannot be read:", model()->GetResultCalibrationPath());
    tracks.clear();
    tracks.reserve(stored->size());
    for (const auto& track : *stored) tracks.push_back(exported(track));
    return true;
  });
}

bool AeroTriangulation::GetENU(Eigen::Vector2d& origin) {
  return guarded([&] {
    // The cameras of a block in a frame of its own are not earth-centred, and so give no place.
    return requireCompleted(*model()) &&
           (model()->IsGeographic() || fail("AT has no place on the earth:", model()->GetName())) &&
           model()->GetENUOrigin(origin);
  });
}

ATOptions* AeroTriangulation::GetATOptions() const {
  return guarded([&] { return wrap<ATOptions>(model()->GetATOptions()); });
}

void AeroTriangulation::SetAtOptions(ATOptions* options) {
  if (options) guarded([&] { model()->SetATOptions(modelOf(options)); });
}

ControlPointsManager* AeroTriangulation::GetControlPointsManager() {
  return guarded([&] {
    master::ControlPoints* points = model()->GetControlPoints();
    if (!points) quiltmere::logError("Get ControlPoints Manager return NULL");
    return wrapOrNull<ControlPointsManager>(points);
  });
}

bool AeroTriangulation::AddControlPoint(ControlPoint* point) {
  return guarded([&] { return model()->AddControlPoint(modelOf(point)); });
}

bool AeroTriangulation::RemoveControlPoint(const std::wstring& name) {
  return guarded([&] { return model()->GetControlPoints()->Remove(name); });
}

bool AeroTriangulation::AddReconstruction(Reconstruction* reconstruction) {
  return guarded([&] { return model()->AddReconstruction(modelOf(reconstruction)); });
}

bool AeroTriangulation::RemoveReconstruction(const std::wstring& name) {
  return guarded([&] {
    auto* named = master::findNamed(model()->GetReconstructions(), name);
    if (!named) return fail("can not find reconstruction:", name);
    // Left in the queue, its jobs would make its folders again.
    if (const master::Project* project = model()->GetProject()) {
      master::cancelUnfinishedJobs(*project, master::jobsOf(*named));
    }
    return model()->RemoveReconstruction(named);
  });
}

PhotoGroups* AeroTriangulation::GetPhotoGroups() const {
  return guarded([&] { return wrap<PhotoGroups>(model()->GetPhotoGroups()); });
}

PointClouds* AeroTriangulation::GetPointClouds() {
  return guarded([&] { return wrap<PointClouds>(model()->GetPointClouds()); });
}

void AeroTriangulation::SetPointClouds(PointClouds* clouds) {
  guarded([&] {
    if (!clouds) return quiltmere::logWarning("pointClouds is NULL");
    model()->SetPointClouds(modelOf(clouds));
  });
}

PositioningType AeroTriangulation::GetPositionType() {
  return guarded([&] { return model()->GetPositioningType(); });
}

void AeroTriangulation::SetPositioningType(PositioningType type) {
  guarded([&] { model()->SetPositioningType(type); });
}

bool AeroTriangulation::IsGeographic() const {
  return guarded([&] { return model()->IsGeographic(); });
}

void AeroTriangulation::SetChanged() {
  guarded([&] { model()->MarkModified(); });
}

bool AeroTriangulation::Save() {
  return guarded([&] { return model()->Save().Succeeded(); });
}

}  // namespace quiltmereSDK
