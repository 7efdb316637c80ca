/*
 * Turns a survey into the project's own objects: its views become the photos of one group, its
 * control points are copied one by one, and its tracks and view pairs are handed to the block as
 * they are. Measurements name photos by view id, so the photos are created with those same ids.
 */
#include "tests/support/SurveyProject.h"

#include "core/camera/Calibration.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/ControlPoint.h"
#include "master/project/Project.h"

namespace quiltmere::test {
namespace {

using namespace master;

RefPtr<PhotoGroup> makeGroup(const core::Calibration& survey) {
  const core::IntrinsicGroup& camera = survey.intrinsicGroups[SyntheticSurvey::kGroupId];
  const Eigen::Vector2i size(camera.intrinsic->GetWidth(), camera.intrinsic->GetHeight());
  // Of these parameters, 0 is the focal length, 1 and 2 the principal point and 5 to 9 the
  // distortion; 3 and 4 are left out.
  const std::vector<double> p = camera.intrinsic->GetParams();
  RefPtr<PhotoGroup> group = PhotoGroup::Create(nullptr, CameraType::Perspective);
  group->SetID(camera.id);
  group->SetName(camera.name);
  group->SetImageSize(size);
  group->SetFocalLength(p[0]);
  group->SetPrincipalPoint(Eigen::Vector2d(p[1], p[2]));
  group->SetDistortion(Distortion(p[5], p[6], p[7], p[8], p[9], 1));
  for (const core::View& view : survey.views) {
    Photo* photo = Photo::Create(view.imagePath, view.id, Photo::Metadata::Skip);
    group->AddPhoto(photo);
    photo->SetImageSize(size.x(), size.y());
    photo->SetDepths(view.nearDepth, view.medianDepth, view.farDepth);
    // A view without a pose becomes a photo whose pose is not set.
    if (view.pose) photo->SetPose({0, view.pose->pose});
  }
  return group;
}

RefPtr<ControlPoint> makeControlPoint(const core::CalibrationControlPoint& surveyed) {
  RefPtr<ControlPoint> point = ControlPoint::Create();
  point->SetName(surveyed.name);
  point->SetSRSWKT(surveyed.srsDefinition);
  point->SetPosition(surveyed.position);
  point->SetCategory(surveyed.category);
  point->SetCheckPoint(surveyed.checkPoint);
  std::vector<Measurement> measurements;
  measurements.reserve(surveyed.measurements.size());
  for (const auto& seen : surveyed.measurements) measurements.push_back({seen.viewId, seen.pixel});
  point->SetMeasurements(measurements);
  return point;
}

}  // namespace

RefPtr<AeroTriangulation> addSurveyBlock(Project& project, core::Calibration& survey,
                                         const std::wstring& name) {
  // Comes first, since makeGroup copies the depths from the views; this is why `survey` is not
  // const.
  survey.ComputeViewDepthRanges();
  RefPtr<AeroTriangulation> block = project.CreateAT(name);
  block->GetPhotoGroups()->AddPhotoGroup(makeGroup(survey).get());
  // The photos bring their ids with them from the survey instead of getting them from the project.
  project.ReservePhotoIds(*block->GetPhotoGroups());
  for (const auto& point : survey.controlPoints)
    block->AddControlPoint(makeControlPoint(point).get());
  block->SetPositioningType(survey.geographic ? PositioningType::Geographic
                                              : PositioningType::Local);
  block->SetMatchPairs(survey.viewPairs);
  block->SetTracks(survey.tracks);
  block->SetCompleted(true);
  block->SetCameraUpdated(true);
  return block;
}

}  // namespace quiltmere::test
