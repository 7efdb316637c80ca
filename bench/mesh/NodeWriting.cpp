/*
 * Times the begin, write and end of a single node, the root of a sample tree, through a writer for
 * the requested format. Mesh, textures and writer are made once beforehand, and the tree is begun
 * before the first node is written. The iterations write the same node into one temporary folder.
 */
#include "bench/mesh/NodeWriting.h"

#include "mvs/lodmesh/LodMeshWriterFactory.h"
#include "tests/support/TempFolder.h"
#include "tests/support/lod/SampleLodTree.h"

namespace quiltmere::mvs {
namespace {

constexpr int kPixels = 2048 * 2048;

}  // namespace

void writeNode(benchmark::State& state, LodFormat format, const std::string& outputSRS) {
  // With two triangles to a cell, 200,000 faces give sqrt(100,000), rounded to 316 cells a side.
  const int cells = std::lround(std::sqrt(state.range(0) / 2));
  const int textureCount = state.range(1);
  const test::SampleLodTree sample(0);
  const LodNode* node = sample.tree.Root();
  MVSMesh mesh = test::makeGridMesh(node->box, cells, textureCount);
  // The pixels are shared out: one texture is 2048 pixels wide, while each of 16 is 512.
  const Textures textures = test::makeTextures(textureCount, std::sqrt(kPixels / textureCount));
  // Each texture covers one band, so that more textures do not bring more vertices.
  const auto faces = mesh.Surface().Live(Element::Face);
  const auto faceTexture = mesh.FindTexturedUVMap()->faceTexture;
  for (const FaceIndex face : faces) faceTexture[face] = face * textureCount / faces.size();

  const test::TempFolder folder;
  const RefPtr<LodMeshWriter> writer =
      createLodMeshWriter(test::SampleLodTree::Settings(format, outputSRS), LockType::FileLock);
  writer->SetOutputFolder(folder.Path());
  if (!writer->BeginTree(&sample.tree)) state.SkipWithError("not begun");
  for (auto _ : state) {
    // A writer may move the vertices.
    state.PauseTiming();
    MVSMesh copy = mesh;
    state.ResumeTiming();
    if (!writer->BeginNode(node, textures) || !writer->WriteNode(node, &copy, textures) ||
        !writer->EndNode(node, textures)) {
      state.SkipWithError("not written");
    }
  }
}

}  // namespace quiltmere::mvs
