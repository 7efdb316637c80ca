#include <cstdint>

#include "bench/support/Targets.h"
#include "foundation/image/ImageFile.h"
#include "master/photo/PhotoGroups.h"
#include "master/project/Project.h"
#include "tests/support/TempFolder.h"

namespace quiltmere::master {
namespace {

/// All photos fall into one group, and are so small that any search through it would show.
void addPhotoByDir(benchmark::State& state) {
  const test::TempFolder folder;
  const std::uint8_t pixels[8 * 8] = {};
  saveImage(folder / "photo.jpg", pixels, 8, 8, 1, 90);
  const std::string photo = test::readBytes(folder / "photo.jpg");
  for (int i = 0; i < state.range(0); ++i) {
    test::writeBytes(folder / "flight" / formatString("IMG_%05d.jpg", i), photo);
  }

  const RefPtr<Project> project = Project::Create();
  PhotoGroups* groups = project->GetPhotoGroups();
  for (auto _ : state) groups->AddPhotoByDir(folder / "flight");
  if (groups->GetNumPhotos() != state.range(0)) state.SkipWithError("photos are missing");
}
BENCHMARK(addPhotoByDir)->Arg(2000)->Arg(8000)->Apply(bench::repeat);

const bench::Targets targets(
    {{"adding 8,000 photos against 2,000", {"addPhotoByDir/8000"}, {"addPhotoByDir/2000"}, 5}});

}  // namespace
}  // namespace quiltmere::master
