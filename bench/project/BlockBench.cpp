#include <map>

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "bench/support/Targets.h"
#include "core/geodesy/SpatialReferenceManager.h"
#include "foundation/platform/FileSystem.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/AeroTriangulation.h"
#include "master/project/Project.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PeakMemory.h"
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

  RefPtr<Project> project = Project::Create();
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

/// A project as an import leaves it: the photos listed in its own groups with what the drone
/// recorded, and posed in its block.
void saveImportedProject(const Path& folder, int photos) {
  const core::SpatialReference* wgs84 = core::SpatialReferenceManager::Instance()->GetWGS84();
  test::SyntheticSurvey survey;
  survey.strips = photos / kPhotosPerStrip;
  survey.photosPerStrip = kPhotosPerStrip;
  survey.frame = test::SyntheticSurvey::Frame::Ecef;
  survey.trackCount = 0;
  const RefPtr<core::Calibration> flight = survey.Build();
  const RefPtr<Project> project = Project::Create();
  project->SetName(L"site");
  project->SetProjectDir(folder);
  PhotoGroups* groups = project->GetPhotoGroups();
  PhotoGroup* group = PhotoGroup::Create(groups, CameraType::Perspective);
  group->SetName(L"camera");
  groups->AddPhotoGroup(group);
  for (const core::View& view : flight->views) {
    Photo* photo = Photo::Create(view.imagePath, view.id, Photo::Metadata::Skip);
    photo->SetPose({0, view.pose->pose});
    PoseMetaData meta;
    meta.srsId = wgs84->GetKey();
    meta.center = wgs84->FromECEF(view.pose->pose.origin);
    meta.ypr = Eigen::Vector3d(90.1, -89.9, 0.1);
    photo->SetPoseMeta(meta);
    ExifInfo exif;
    exif.cameraMaker = "DJI";
    exif.cameraModel = "FC6310";
    exif.imageSize = Eigen::Vector2i(5472, 3648);
    exif.focalLength = 8.8;
    exif.latitude = meta.center->y();
    exif.longitude = meta.center->x();
    exif.altitude = meta.center->z();
    photo->SetExif(exif);
    group->AddPhoto(photo);
  }
  project->ReservePhotoIds(*groups);
  project->CreateAT(L"A");
  groups->ClearPhotoPoses();
  project->Save();
}

constexpr int kSmallProject = 2'000;
constexpr int kLargeProject = 8'000;
constexpr int kSurveyProject = 50'000;
/// 64 times a base block of 500 photos.
constexpr int kProjectOf64Blocks = 32'000;
constexpr double kResidentBudget = 500;
/// What a photo took at the peak of opening before block documents were read as they are parsed,
/// and what its two documents take on disk at most: the room that a case must find before it runs.
constexpr double kPeakBytesPerPhoto = 46e3;
constexpr double kDiskBytesPerPhoto = 4e3;

/// The documents that opening reads: the project's own and those of the blocks it loads.
double documentMegabytes(const Path& projectFile, const Project& project) {
  std::uint64_t bytes = fileSize(projectFile).value_or(0);
  for (const auto& block : project.GetATs()) {
    if (block->IsLoaded()) bytes += fileSize(block->GetATFilePath()).value_or(0);
  }
  return static_cast<double>(bytes) / 1e6;
}

/// Why a case cannot run here, when the folder's disk or the free memory has less room than it
/// needs, or nothing. The reasons say what would not fit.
std::string whyNoRoom(const Path& folder, double diskBytes, const std::string& onDisk,
                      double memoryBytes, const std::string& inMemory) {
  boost::system::error_code error;
  const auto disk = boost::filesystem::space(folder, error);
  if (error || static_cast<double>(disk.available) < diskBytes) {
    return "skipped: the disk would not hold " + onDisk;
  }
  if (test::availableMegabytes() * 1e6 < memoryBytes) {
    return "skipped: the free memory would not hold " + inMemory;
  }
  return {};
}

/// Why a project of that many photos cannot be made and opened here, or nothing.
std::string whyTooLarge(const Path& folder, int photos) {
  return whyNoRoom(folder, kDiskBytesPerPhoto * photos, "the project", kPeakBytesPerPhoto * photos,
                   "the opening of the project");
}

/// What opening a project leaves resident: its own photo groups are read, its blocks are not.
void openProject(benchmark::State& state) {
  static std::map<int, double> peaks;
  const int photos = static_cast<int>(state.range(0));
  const test::LogCapture quiet;
  const test::TempFolder folder;
  if (const std::string why = whyTooLarge(folder.Path(), photos); !why.empty()) {
    bench::skip(state, why);
    return;
  }
  saveImportedProject(folder.Path(), photos);
  test::resetPeakMemory();
  const double before = test::residentMegabytes();
  const RefPtr<Project> project = Project::Create();
  for ([[maybe_unused]] auto _ : state) {
    std::wstring message;
    if (!project->Load(folder / "site.prj", message).Succeeded()) state.SkipWithError("failed");
  }
  state.counters["resident"] = test::residentMegabytes();
  state.counters["budget"] = kResidentBudget;
  peaks[photos] = test::peakMegabytes();
  state.counters["peak"] = peaks[photos];
  state.counters["openingPeak"] = peaks[photos] - before;
  state.counters["documentsTimesThree"] = 3 * documentMegabytes(folder / "site.prj", *project);
  if (photos == kLargeProject && peaks.count(kSmallProject)) {
    state.counters["peakGrowth"] = peaks[kLargeProject] / peaks[kSmallProject];
    state.counters["photoGrowth"] = static_cast<double>(kLargeProject) / kSmallProject;
  }
}
BENCHMARK(openProject)
    ->Arg(kSmallProject)
    ->Arg(kLargeProject)
    ->Arg(kProjectOf64Blocks)
    ->Arg(kSurveyProject)
    ->Apply(bench::once);

constexpr int kClonedTracks = 2'000'000;
constexpr int kClones = 4;
/// What a track of three measurements takes at most, resident and in a result file: the room that
/// the case must find before it runs.
constexpr double kResidentBytesPerTrack = 250;
constexpr double kFileBytesPerTrack = 150;

/// Why a block of that many tracks and its clones cannot be made here, or nothing.
std::string whyTooManyTracks(const Path& folder, int tracks) {
  return whyNoRoom(folder, kFileBytesPerTrack * tracks * (kClones + 1), "the block and its clones",
                   2 * kResidentBytesPerTrack * tracks, "two copies of the tracks");
}

/// What a block's clones leave resident beside the block's own tracks.
void cloneBlock(benchmark::State& state) {
  const int trackCount = static_cast<int>(state.range(0));
  const test::LogCapture quiet;
  const test::TempFolder folder;
  if (const std::string why = whyTooManyTracks(folder.Path(), trackCount); !why.empty()) {
    bench::skip(state, why);
    return;
  }
  const RefPtr<Project> project = Project::Create();
  project->SetName(L"site");
  project->SetProjectDir(folder.Path());
  AeroTriangulation* block = project->CreateAT(L"A");
  test::resetPeakMemory();
  const double empty = test::residentMegabytes();
  AeroTriangulation::Tracks tracks(trackCount);
  for (int index = 0; index < trackCount; ++index) {
    tracks[index].position = Eigen::Vector3d(5e5 + index * 0.25, 5e6 - index * 0.5, index % 97);
    for (int photo = 0; photo < 3; ++photo) {
      tracks[index].measurements.emplace_back(photo, Eigen::Vector2d(index % 4000, photo));
    }
  }
  block->SetTracks(std::move(tracks));
  const double copy = test::residentMegabytes() - empty;
  if (!project->Save().Succeeded()) state.SkipWithError("the block cannot be saved");
  const double saved = test::residentMegabytes();
  for ([[maybe_unused]] auto _ : state) {
    for (int clone = 0; clone < kClones; ++clone) {
      if (!project->CloneAT(L"A")) state.SkipWithError("the block cannot be cloned");
    }
  }
  state.counters["clonesGrowth"] = test::residentMegabytes() - saved;
  state.counters["oneCopy"] = copy;
}
BENCHMARK(cloneBlock)->Arg(kClonedTracks)->Apply(bench::once);

const bench::Targets targets({
    {"saving and reopening 50,000 photos against bare XML",
     {"saveAndReopenBlock"},
     {"writeAndReadBareXml"},
     3},
    {"resident MB after opening 50,000 photos / 500",
     {"openProject/50000", "resident"},
     {"openProject/50000", "budget"},
     1},
    {"the peak of opening a project / three times its documents",
     {"openProject/32000", "openingPeak"},
     {"openProject/32000", "documentsTimesThree"},
     1},
    {"the peak of opening, 2,000 to 8,000 photos / their growth",
     {"openProject/8000", "peakGrowth"},
     {"openProject/8000", "photoGrowth"},
     1},
    {"resident MB that 4 clones of 2 million tracks add / one copy of the tracks",
     {"cloneBlock/2000000", "clonesGrowth"},
     {"cloneBlock/2000000", "oneCopy"},
     0.1},
});

}  // namespace
}  // namespace quiltmere::master
