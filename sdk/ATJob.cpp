#include "sdk/ATJob.h"

#include "core/camera/Calibration.h"
#include "foundation/storage/FileUtilities.h"
#include "foundation/text/Log.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "sdk/JobQueue.h"

namespace quiltmere {
namespace {

using master::AeroTriangulation;

bool writeCalibration(AeroTriangulation& block) {
  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  if (!block.ConvertToCalibration(calibration.get(), master::FocalLengthRule::GuessWhenMissing,
                                  master::TrackSelection::All)) {
    return fail("Convert To Calibration Failed");
  }
  const Path file = block.GetCalibrationPath();
  return (!file.empty() && createParentDirectories(file) && calibration->Save(toWide(file))) ||
         fail("Save Calibration Failed");
}

RefPtr<job::Job> makeJob(const Tree& definition) {
  const RefPtr<job::Task> task = job::Task::Create(definition, job::TaskType::AeroTriangulation);
  task->SetWorkLoad(1);
  task->SetMessage(L"Starting AT");
  RefPtr<job::Job> made = job::Job::Create();
  made->AddTask(task.get());
  return made;
}

RefPtr<job::Connection> makeHeader(const AeroTriangulation& block) {
  return job::Connection::Create(
      {{job::Connection::kDescription, L"AT"},
       {job::Connection::kServer, toWide(block.GetProject()->GetProjectDir())},
       {job::Connection::kItem, block.GetFolderName()}});
}

void saveOrLog(AeroTriangulation& block) {
  if (const ResultInfo result = block.Save(); !result.Succeeded())
    logError("save AT failed!", result.message);
}

void recordJob(AeroTriangulation& block, job::IJobManager& queue, const std::wstring& jobId) {
  job::JobFeedbackRecord feedback;
  queue.GetJobFeedback(jobId, feedback);
  block.SetJobId(jobId);
  block.SetJobFeedbackPath(toWide(feedback.feedbackPath.filename()));
  block.SetCompleted(false);
  saveOrLog(block);
}

}  // namespace

bool submitATJob(AeroTriangulation& block) {
  const auto queue = openJobQueue(block.GetProject());
  if (!queue) return fail("create job manager failed");
  if (!writeCalibration(block)) return false;
  Tree definition;
  if (!block.BuildTaskProperty(definition)) return fail("Build Task Property Failed");
  std::wstring jobId;
  if (!queue->SubmitJob(makeHeader(block).get(), block.GetName(), makeJob(definition).get(),
                        job::JobPriority::High, jobId)) {
    return fail("Submit Job Failed");
  }
  recordJob(block, *queue, jobId);
  return true;
}

Path getATFeedbackFile(const AeroTriangulation& block) {
  const std::wstring name = block.GetJobFeedbackPath().value_or(L"");
  const Path folder = block.GetJobDir();
  return folder.empty() || !isPathComponent(name) ? Path() : folder / toPath(name);
}

bool completeATJob(AeroTriangulation& block) {
  const bool wasCameraUpdated = block.IsCameraUpdated();
  block.ForgetResult();
  block.SetCompleted(true);
  block.SetCameraUpdated(false);
  // Updating also fails when only the save does, which leaves the tracks readable.
  if (!block.UpdateCamerasFromResult() && !block.GetTracks()) {
    block.SetCompleted(false);
    block.SetCameraUpdated(wasCameraUpdated);
    return false;
  }
  saveOrLog(block);
  return true;
}

}  // namespace quiltmere
