#include "core/camera/Calibration.h"
#include "examples/engine/Tasks.h"
#include "foundation/storage/FileUtilities.h"
#include "master/project/ProjectFolders.h"

namespace quiltmere::engine {
namespace {

/// The result holds a control point where its measured rays meet, in the frame of the poses.
void placeControlPoints(core::Calibration& calibration) {
  std::vector<core::CalibrationControlPoint> placed;
  for (const auto& point : calibration.controlPoints) {
    if (const auto position = calibration.TriangulateControlPoint(point, false)) {
      placed.push_back(point);
      placed.back().position = *position;
    }
  }
  calibration.controlPoints = std::move(placed);
}

}  // namespace

Outcome runAerotriangulation(const job::PoppedTask& pop, const Held& held) {
  const job::ProjectLocation& location = pop.job->GetProjectLocation();
  const master::ProjectFolders folders(location.path);
  const std::wstring block = toWide(location.subPath);
  const Path input = folders.GetBlockCalibrationFile(block);
  const Path result = folders.GetBlockResultFile(block);

  const RefPtr<core::Calibration> calibration = core::Calibration::Create();
  if (input.empty() || !calibration->Load(toWide(input))) {
    return Outcome::Failed(L"cannot read the block " + toWide(input));
  }
  if (calibration->tracks.empty()) {
    return Outcome::Failed(L"the block has no tie points, and this engine finds none itself");
  }
  placeControlPoints(*calibration);
  // Clients judge from these how much of the ground each photo covers.
  calibration->ComputeViewDepthRanges();
  if (!held()) return Outcome::Stopped();
  if (!createParentDirectories(result) || !calibration->Save(toWide(result))) {
    return Outcome::Failed(L"cannot write the result " + toWide(result));
  }
  return Outcome::Completed();
}

}  // namespace quiltmere::engine
