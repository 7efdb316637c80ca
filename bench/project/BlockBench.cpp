#include <boost/property_tree/xml_parser.hpp>

#include "bench/support/Targets.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SyntheticSurvey.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

constexpr int kPhotosPerStrip = 250;
constexpr int kStrips = 200;

/// A project whose block holds an adjusted flight, each photo with the position and angles that a
/// drone records.
RefPtr<Project> makeProject(const Path& folder) {
  test::SyntheticSurvey survey;
  survey.photosPerStrip = kPhotosPerStrip;
  survey.strips = kStrips;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  const RefPtr<core::Calibration> flight = survey.Build();
  const core::SpatialReference* wgs84 = core::SpatialReferenceManager::Instance()->GetWGS84();

  const RefPtr<Project> project = Project::Create();
  project->SetName(L"site");
  project->SetProjectDir(folder);
  PhotoGroups* groups = project->CreateAT(L"A")->GetPhotoGroups();
  PhotoGroup* group = PhotoGroup::Create(groups, CameraType::Perspective);
  groups->AddPhotoGroup(group);
  for (const core::View& view : flight->views) {
    PoseMetaData meta;
    meta.srsId = wgs84->GetKey();
    meta.center = wgs84->FromECEF(view.pose->pose.origin);
    meta.ypr = Eigen::Vector3d(90.1, -89.9, 0.1);
    Photo* photo = Photo::Create(view.imagePath, view.id, Photo::Metadata::Skip);
    photo->SetPose({0, view.pose->pose});
    photo->SetPoseMeta(meta);
    group->AddPhoto(photo);
  }
  return project;
}

void saveAndReopenBlock(benchmark::State& state) {
  const test::LogCapture quiet;
  const test::TempFolder folder;
  const RefPtr<Project> project = makeProject(folder.Path());
  for ([[maybe_unused]] auto _ : state) {
    std::wstring message;
    const bool reopened =
        project->Save().Succeeded() && project->Load(folder / "site.prj", message).Succeeded() &&
        project->GetAT(L"A")->GetPhotoGroups()->GetNumPhotos() == kPhotosPerStrip * kStrips;
    if (!reopened) state.SkipWithError("the block did not come back");
  }
}
BENCHMARK(saveAndReopenBlock)->Apply(bench::repeat);

void writeAndReadBareXml(benchmark::State& state) {
  const test::TempFolder folder;
  const std::string file = (folder / "A.xml").string();
  Tree written;
  addTreeValue(written, "AeroTriangulation", *makeProject(folder.Path())->GetAT(L"A"));
  for ([[maybe_unused]] auto _ : state) {
    Tree read;
    boost::property_tree::write_xml(file, written);
    boost::property_tree::read_xml(file, read);
  }
}
BENCHMARK(writeAndReadBareXml)->Apply(bench::repeat);

const bench::Targets targets({{"saving and reopening 50,000 photos against bare XML",
                               {"saveAndReopenBlock"},
                               {"writeAndReadBareXml"},
                               3}});

}  // namespace
}  // namespace quiltmere::master
