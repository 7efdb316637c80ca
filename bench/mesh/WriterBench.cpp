#include "bench/support/Targets.h"
#include "mvs/lodmesh/LodMeshWriterFactory.h"
#include "tests/support/TempFolder.h"
#include "tests/support/lod/SampleLodTree.h"

namespace quiltmere::mvs {
namespace {

constexpr int kPixels = 2048 * 2048;

/// The arguments are the numbers of faces and of textures, which share `kPixels` among them.
void writeNode(benchmark::State& state, LodFormat format) {
  const int cells = std::lround(std::sqrt(state.range(0) / 2));
  const int textureCount = state.range(1);
  const test::SampleLodTree sample(0);
  const LodNode* node = sample.tree.Root();
  MVSMesh mesh = test::makeGridMesh(node->box, cells, textureCount);
  const Textures textures = test::makeTextures(textureCount, std::sqrt(kPixels / textureCount));
  // Each texture covers one band, so that more textures do not bring more vertices.
  const auto faces = mesh.Surface().Live(Element::Face);
  const auto faceTexture = mesh.FindTexturedUVMap()->faceTexture;
  for (const FaceIndex face : faces) faceTexture[face] = face * textureCount / faces.size();

  const test::TempFolder folder;
  const RefPtr<LodMeshWriter> writer =
      createLodMeshWriter(test::SampleLodTree::Settings(format), LockType::FileLock);
  writer->SetOutputFolder(folder.Path());
  for (auto _ : state) {
    if (!writer->BeginNode(node, textures) || !writer->WriteNode(node, &mesh, textures) ||
        !writer->EndNode(node, textures)) {
      state.SkipWithError("not written");
    }
  }
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({200000, 1})->Args({800000, 1})->Args({200000, 16})->Apply(bench::repeat);
}

std::vector<bench::Target> targetsOf(const std::string& format) {
  const std::string name = "writeNode/" + format;
  return {{format + ", 4 times the faces", {name + "/800000/1"}, {name + "/200000/1"}, 5},
          {format + ", 16 textures", {name + "/200000/16"}, {name + "/200000/1"}, 1.3}};
}

BENCHMARK_CAPTURE(writeNode, OSGB, LodFormat::OSGB)->Apply(sizes);
BENCHMARK_CAPTURE(writeNode, 3MX, LodFormat::ThreeMX)->Apply(sizes);
BENCHMARK_CAPTURE(writeNode, OBJ, LodFormat::OBJ)->Apply(sizes);

const bench::Targets targets[] = {bench::Targets(targetsOf("OSGB")),
                                  bench::Targets(targetsOf("3MX")),
                                  bench::Targets(targetsOf("OBJ"))};

}  // namespace
}  // namespace quiltmere::mvs
