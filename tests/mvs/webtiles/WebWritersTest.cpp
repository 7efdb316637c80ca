#include <list>

#include "tests/mvs/webtiles/WebFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/NodeScripts.h"

namespace quiltmere::mvs {
namespace {

using testing::HasSubstr;

class EveryWebWriter : public WebFormatFixture {
 protected:
  void SetUp() override {
    if (web.format != LodFormat::S3M) SKIP_WITHOUT_NODE();
  }
};

INSTANTIATE_TEST_SUITE_P(Formats, EveryWebWriter, testing::ValuesIn(kWebFormats), webFormatName);

TEST_P(EveryWebWriter, WritesTheWholeTreeWhereProjPutsIt) {
  ASSERT_TRUE(WriteSample()) << log.Text();
  ExpectHoldsSample();
}

TEST_P(EveryWebWriter, KeepsUntexturedCroppedAndPartlyMappedMeshes) {
  sample.textures = test::makeTextures(3);
  sample.nodes[0].mesh.RemoveAllUVMaps();
  sample.nodes[1].mesh.CropByPlane(0, 1, 0, -sample.nodes[1].node->box.GetCenter().y() - 1);
  auto& map = *sample.nodes[2].mesh.FindUVMap("uv_mapping0");
  map.textures.resize(3);
  map.faceTexture[5] = kNoTexture;
  map.uvIndex[sample.nodes[2].mesh.Surface().Corners(0)[1]] = kNoUV;
  sample.nodes[3].mesh.FindUVMap("uv_mapping0")->textures.clear();
  ASSERT_TRUE(WriteSample()) << log.Text();
  ExpectHoldsSample();
}

TEST_P(EveryWebWriter, ReachesTheNodesBelowAnEmptyMesh) {
  sample.Root().mesh.Clear();
  sample.nodes[4].mesh.Clear();
  sample.nodes[0].mesh.Clear();
  ASSERT_TRUE(WriteSample()) << log.Text();
  ExpectHoldsSample();
}

TEST_P(EveryWebWriter, RefusesTooFewImagesAndAFullDisk) {
  if (web.format == LodFormat::I3S) PublishI3SLayer();
  const LodNode* root = sample.tree.Root();
  MVSMesh mesh = sample.Root().mesh;
  writer = MakeWriter();
  ASSERT_TRUE(writer->BeginTree(&sample.tree));
  EXPECT_FALSE(writer->BeginNode(root, test::makeTextures(1)) &&
               writer->WriteNode(root, &mesh, test::makeTextures(1)) &&
               writer->EndNode(root, test::makeTextures(1)));
  EXPECT_THAT(log.Take(), HasSubstr("2 textures but 1 images"));

  mesh = test::makeGridMesh(sample.tree.BoundingBox(), 40, 2);
  const std::size_t before = writer->WrittenFiles().size();
  const test::FileSizeLimit limit(2000);
  EXPECT_FALSE(writer->BeginNode(root, sample.textures) &&
               writer->WriteNode(root, &mesh, sample.textures) &&
               writer->EndNode(root, sample.textures));
  EXPECT_EQ(writer->WrittenFiles().size(), before);
}

}  // namespace
}  // namespace quiltmere::mvs
