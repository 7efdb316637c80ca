/*
 * Builds a small project in memory and gives the tests their shared steps: saving and reopening,
 * finding a block or group, editing stored documents, and adding tracks, control points and
 * clouds. The project's document exists only once a test has saved it, so Reopen needs an earlier
 * save. A block that is not found or a point that is refused ends the test with an exception,
 * while the ASSERT checks in EditDocument and WriteResult only return from the helper.
 */
#include "tests/master/project/ProjectFixture.h"

#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"

namespace quiltmere::master {

ProjectFixture::ProjectFixture() : project_(NewProject()) {
  project_->SetName(L"site");
  project_->SetProjectDir(folder_.Path());
  PhotoGroups* groups = project_->GetPhotoGroups();
  PhotoGroup* group = PhotoGroup::Create(groups, CameraType::Perspective);
  groups->AddPhotoGroup(group);
  group->SetName(L"camera");
  group->SetImageSize(Eigen::Vector2i(4000, 3000));
  for (int i = 0; i < 4; ++i) {
    // No image files are written here, so metadata is skipped; the photos start without an ID and
    // receive 0 to 3.
    group->AddPhoto(Photo::Create(L"photos/" + std::to_wstring(i) + L".jpg", Photo::kNoId,
                                  Photo::Metadata::Skip));
  }
  // Last, because a block copies the photos that exist when it is made.
  project_->CreateAT(L"A");
}

RefPtr<Project> ProjectFixture::NewProject() {
  RefPtr<Project> project = Project::Create();
  project->SetLockTimeout(Timeout::zero());
  return project;
}

void ProjectFixture::Reopen() {
  // The old project is released here, before Load asks for the lock, unless a test still holds
  // another reference to it.
  project_ = NewProject();
  std::wstring message;
  if (!project_->Load(file_, message).Succeeded()) throw std::runtime_error(log_.Text());
}

void ProjectFixture::SaveAndReopen() {
  if (!project_->Save().Succeeded()) throw std::runtime_error(log_.Text());
  Reopen();
}

AeroTriangulation& ProjectFixture::Block(const std::wstring& name) const {
  AeroTriangulation* block = project_->GetAT(name);
  if (!block) throw std::runtime_error(concat("no block ", name));
  return *block;
}

PhotoGroup& ProjectFixture::Group(const std::wstring& block) const {
  return *Block(block).GetPhotoGroups()->GetGroups().at(0);
}

void ProjectFixture::EditDocument(const Path& file, const std::function<void(Tree&)>& edit) {
  Tree document;
  ASSERT_TRUE(loadPropertyTree(file, document, Storage::Enciphered));
  edit(document);
  ASSERT_TRUE(savePropertyTree(file, document, Storage::Enciphered));
}

void ProjectFixture::WriteResult(const core::Calibration& result) const {
  ASSERT_TRUE(createParentDirectories(resultFile_) && result.Save(toWide(resultFile_)));
}

core::CalibrationPoint trackIn(const std::vector<int>& photoIds) {
  core::CalibrationPoint track;
  for (const int id : photoIds) track.measurements.emplace_back(id, Eigen::Vector2d(10, 20));
  return track;
}

ControlPoint& addControlPoint(AeroTriangulation& block, const std::wstring& name,
                              const std::string& system, const Eigen::Vector3d& position,
                              const std::vector<int>& photoIds) {
  const RefPtr<ControlPoint> point = ControlPoint::Create();
  point->SetName(name);
  point->SetSRSWKT(system);
  point->SetPosition(position);
  std::vector<Measurement> measurements;
  measurements.reserve(photoIds.size());
  for (const int id : photoIds) measurements.push_back({id, Eigen::Vector2d(10, 20)});
  point->SetMeasurements(measurements);
  if (!block.AddControlPoint(point.get())) throw std::runtime_error("point refused");
  // The reference stays valid after the local pointer is gone only because the block holds the
  // point.
  return *point;
}

PointCloud& addCloud(PointClouds& clouds, const std::string& system, double spacing) {
  auto* cloud = new PointCloud(&clouds);
  clouds.AddPointCloud(cloud);
  cloud->SetSRS(system);
  // The default spacing of 0.01 gives a minimum of 0.005 and a maximum of 0.02.
  cloud->SetMinResolution(spacing / 2);
  cloud->SetMedianResolution(spacing);
  cloud->SetMaxResolution(spacing * 2);
  cloud->GetScans().push_back(makeRef<core::PointCloudScan>());
  cloud->GetScans().back()->SetNumPoints(100);
  return *cloud;
}

}  // namespace quiltmere::master
