/*
 * Times the writing of nodes in three formats, the DXT5 compression of a texture and the layout of
 * an I3S scene, and holds the figures to ratios between benchmarks. The targets at the end find
 * their benchmarks by registered name and arguments, so a change to a function, a capture or an
 * argument has to be made there too.
 */
#include "bench/mesh/NodeWriting.h"
#include "bench/support/Targets.h"
#include "mvs/lodmesh/LodMeshWriterFactory.h"
#include "mvs/lodmesh/s3m/TextureCompression.h"
#include "tests/mvs/webtiles/PlainDxt5.h"
#include "tests/support/lod/SampleLodTree.h"

namespace quiltmere::mvs {
namespace {

constexpr int kTextureSide = 2048;

void sizes(benchmark::internal::Benchmark* benchmark) {
  // Both arguments become part of the name, as in "writeNode/I3S/800000/1".
  benchmark->Args({200000, 1})->Args({800000, 1})->Apply(bench::repeat);
}

BENCHMARK_CAPTURE(writeNode, 3DTiles, LodFormat::Cesium, "EPSG:4978")->Apply(sizes);
BENCHMARK_CAPTURE(writeNode, I3S, LodFormat::I3S, "EPSG:32632")->Apply(sizes);
BENCHMARK_CAPTURE(writeNode, S3M, LodFormat::S3M, "EPSG:32632")->Apply(sizes);

/// A picture with some detail, so that the compressor has choices to make.
RgbImage texture() {
  RgbImage image(kTextureSide, kTextureSide);
  for (int y = 0; y < kTextureSide; ++y) {
    for (int x = 0; x < kTextureSide; ++x) {
      // The casts keep the low eight bits: at x = 40, y = 0 the first value, 280, becomes 24.
      image(x, y) = {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(x ^ y),
                     static_cast<std::uint8_t>(y * 3)};
    }
  }
  return image;
}

void compressOurs(benchmark::State& state) {
  const RgbImage image = texture();
  test::warmUpNvtt();
  // The reference is made before the loop and so is not timed; the comparison with it inside the
  // loop is.
  const std::string expected = test::plainDxt5(image);
  for (auto _ : state) {
    if (compressDxt5(image) != expected) state.SkipWithError("another picture");
  }
}

void compressInOneCall(benchmark::State& state) {
  const RgbImage image = texture();
  for (auto _ : state) benchmark::DoNotOptimize(test::plainDxt5(image));
}

BENCHMARK(compressOurs)->Apply(bench::repeat);
BENCHMARK(compressInOneCall)->Apply(bench::once);

/// Square tiles of 100 m side by side.
void writeScene(benchmark::State& state) {
  // Rounded to a full square: 1000 gives a side of 32 and 1,024 tiles, 4000 a side of 63 and
  // 3,969.
  const int side = std::lround(std::sqrt(state.range(0)));
  std::vector<TileLayoutInfo> tiles;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      TileLayoutInfo& tile = tiles.emplace_back();
      tile.Name = L"Tile_" + std::to_wstring(row) + L"_" + std::to_wstring(column);
      tile.BoundingBox.min = {100.0 * column, 100.0 * row, 0};
      tile.BoundingBox.max = tile.BoundingBox.min + Eigen::Vector3d(100, 100, 30);
    }
  }
  const std::string enu = test::SampleLodTree::Settings(LodFormat::I3S).treeSRS;
  LodMeshWriterSettings settings;
  settings.formatCode = LodFormat::I3S;
  for (auto _ : state) {
    // Writer and outputs are new in each iteration, so that the count checked below is of this
    // scene alone.
    const RefPtr<LodMeshWriter> writer = createLodMeshWriter(settings, LockType::FileLock);
    TileOutputs outputs;
    if (!writer->WriteScene(tiles, enu, enu, "EPSG:32632", outputs) ||
        outputs.size() != tiles.size()) {
      state.SkipWithError("not laid out");
    }
  }
}

BENCHMARK(writeScene)->Arg(1000)->Arg(4000)->Apply(bench::repeat);

std::vector<bench::Target> nodeTargets() {
  std::vector<bench::Target> targets;
  for (const std::string format : {"3DTiles", "I3S", "S3M"}) {
    const std::string name = "writeNode/" + format;
    // Time that grew in step with the faces would give 4; the limit of 5 leaves a quarter more.
    targets.push_back(
        {format + ", 4 times the faces", {name + "/800000/1"}, {name + "/200000/1"}, 5});
  }
  return targets;
}

const bench::Targets targets[] = {
    bench::Targets(nodeTargets()),
    bench::Targets(
        {{"DXT5 in strips side by side", {"compressOurs"}, {"compressInOneCall"}, 0.25},
         {"I3S scene of 4 times the tiles", {"writeScene/4000"}, {"writeScene/1000"}, 6}})};

}  // namespace
}  // namespace quiltmere::mvs
