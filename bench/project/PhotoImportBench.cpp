#include <cstdint>
#include <vector>

#include "bench/support/Targets.h"
#include "foundation/image/ImageFile.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/Project.h"
#include "tests/master/photo/PhotoFixture.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

/// Adds a folder of copies of the photos, taken in turn, and checks that all of them came in.
void addFlight(benchmark::State& state, const test::TempFolder& folder,
               const std::vector<std::string>& photos) {
  for (int i = 0; i < state.range(0); ++i) {
    test::writeBytes(folder / "flight" / formatString("IMG_%05d.jpg", i),
                     photos[i % photos.size()]);
  }
  const RefPtr<Project> project = Project::Create();
  PhotoGroups* groups = project->GetPhotoGroups();
  for (auto _ : state) groups->AddPhotoByDir(folder / "flight");
  if (groups->GetNumPhotos() != state.range(0)) state.SkipWithError("photos are missing");
}

/// All photos fall into one group, and are so small that any search through it would show.
void addPhotoByDir(benchmark::State& state) {
  const test::TempFolder folder;
  const std::uint8_t pixels[8 * 8] = {};
  saveImage(folder / "photo.jpg", pixels, 8, 8, 1, 90);
  addFlight(state, folder, {test::readBytes(folder / "photo.jpg")});
}
BENCHMARK(addPhotoByDir)->Arg(2000)->Arg(8000)->Apply(bench::repeat);

/// Photos of two drones in turn, with the EXIF and XMP records and the position that drones write.
void addDronePhotosByDir(benchmark::State& state) {
  const test::TempFolder folder;
  std::vector<std::string> photos;
  for (const char* model : {"FC6310", "FC6520"}) {
    test::writePhotoFile(folder / "photo.jpg",
                         {{"Image.Make", "DJI"},
                          {"Image.Model", model},
                          {"Photo.FocalLength", "88/10"},
                          {"Photo.FocalLengthIn35mmFilm", "24"},
                          {"GPSInfo.GPSLatitudeRef", "N"},
                          {"GPSInfo.GPSLatitude", "47/1 24/1 0/1"},
                          {"GPSInfo.GPSLongitudeRef", "E"},
                          {"GPSInfo.GPSLongitude", "8/1 30/1 0/1"},
                          {"GPSInfo.GPSAltitude", "500/1"},
                          {"Xmp.drone-dji.GimbalYawDegree", "12.5"},
                          {"Xmp.drone-dji.GimbalPitchDegree", "-90"},
                          {"Xmp.drone-dji.GimbalRollDegree", "0"}},
                         64, 48);
    photos.push_back(test::readBytes(folder / "photo.jpg"));
  }
  addFlight(state, folder, photos);
}
BENCHMARK(addDronePhotosByDir)->Arg(2000)->Arg(8000)->Apply(bench::repeat);

const bench::Targets targets(
    {{"adding 8,000 photos against 2,000", {"addPhotoByDir/8000"}, {"addPhotoByDir/2000"}, 5},
     {"adding 8,000 drone photos against 2,000",
      {"addDronePhotosByDir/8000"},
      {"addDronePhotosByDir/2000"},
      5}});

}  // namespace
}  // namespace quiltmere::master
