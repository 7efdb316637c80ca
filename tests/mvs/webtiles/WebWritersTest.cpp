/*
 * Writes a sample tree through the writers of the web formats, then reads the files back and
 * compares them with the sample. One fixture runs on the whole list of formats and covers odd
 * meshes, empty nodes and refused input. The other writes several tiles that share a root index,
 * and checks its links, the published content and what a failure leaves behind. A tile's nodes are
 * written first, and EndTree then enters it in the root index.
 */
#include <algorithm>
#include <functional>
#include <iterator>
#include <list>
#include <set>

#include <boost/filesystem/operations.hpp>
#include <rapidjson/document.h>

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
  sample.VaryMeshes();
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
  // The formats may refuse at different stages, so the calls are chained: the first that gives
  // false ends the sequence, and any one of them will do.
  EXPECT_FALSE(writer->BeginNode(root, test::makeTextures(1)) &&
               writer->WriteNode(root, &mesh, test::makeTextures(1)) &&
               writer->EndNode(root, test::makeTextures(1)));
  EXPECT_THAT(log.Take(), HasSubstr("2 textures but 1 images"));

  if (web.format != LodFormat::S3M) {
    // JPEG has no room for so wide a picture.
    const Textures wide{RgbImage(4, 4), RgbImage(70000, 1)};
    // JPEG keeps the width in 16 bits, at most 65535, so the 70000 of the second image cannot be
    // stored, while the 4 by 4 one can.
    EXPECT_FALSE(writer->WriteNode(root, &mesh, wide));
  }

  mesh = test::makeGridMesh(sample.tree.BoundingBox(), 40, 2);
  // Taken before the attempt, because a node that fails for want of room must add nothing to the
  // list of written files.
  const std::size_t before = writer->WrittenFiles().size();
  const test::FileSizeLimit limit(2000);
  EXPECT_FALSE(writer->BeginNode(root, sample.textures) &&
               writer->WriteNode(root, &mesh, sample.textures) &&
               writer->EndNode(root, sample.textures));
  EXPECT_EQ(writer->WrittenFiles().size(), before);
}

/// The formats whose tiles meet in a root index.
class MergingWebWriter : public WebFormatFixture {
 protected:
  /// Writes the sample as the tile of that name, in its own folder, and enters it in the root
  /// index once `beforeEntering` has run.
  bool WriteTile(
      const std::wstring& name, const std::function<void()>& beforeEntering = [] {}) {
    settings.tileName = name;
    writer = MakeWriter();
    const Path own = web.format == LodFormat::GlobalCesium ? tileFolder : folder / normalized(name);
    if (!writer || !sample.WriteNodes(*writer, own, name)) return false;
    // Runs between the nodes and EndTree, so a limit set here can fail only the entering of the
    // tile. It does not run if a node failed.
    beforeEntering();
    return writer->EndTree(&sample.tree);
  }

  static Path normalized(std::wstring name) {
    std::replace(name.begin(), name.end(), L' ', L'_');
    return toPath(name);
  }

  /// The links of the root index, from the folder of the root index.
  std::vector<Path> RootLinks() {
    if (web.format == LodFormat::S3M) return Read(rootIndex).links;
    std::vector<Path> links;
    // Only links to other JSON indexes count as tiles here; a link to content has another
    // extension and is dropped.
    for (const Path& link : Read(rootIndex).links) {
      if (link.extension() == ".json") links.push_back(link);
    }
    return links;
  }
};

// Chosen by position, so a change in the order of kWebFormats changes which formats run here.
INSTANTIATE_TEST_SUITE_P(Formats, MergingWebWriter,
                         testing::Values(kWebFormats[0], kWebFormats[2], kWebFormats[4]),
                         webFormatName);

TEST_P(MergingWebWriter, LosesNoTileAmongSeveralProcesses) {
  if (web.format != LodFormat::S3M) SKIP_WITHOUT_NODE();
  std::list<test::ChildProcess> processes;
  // Each process writes tile a, tile b and then a again, so four processes make twelve runs but
  // only eight names, and the root index must hold eight links.
  for (int i = 0; i < 4; ++i) {
    processes.emplace_back([&, i] {
      const std::wstring name = L"瓦 " + std::to_wstring(i);
      return WriteTile(name + L'a') && WriteTile(name + L'b') && WriteTile(name + L'a');
    });
  }
  for (auto& process : processes) EXPECT_TRUE(process.Succeeded());
  const std::vector<Path> links = RootLinks();
  EXPECT_EQ(links.size(), 8U);
  const char* link = web.format == LodFormat::GlobalCesium ? "瓦_3b.json"
                     : web.format == LodFormat::S3M        ? "瓦_3b/瓦_3b.s3mb"
                                                           : "瓦_3b/瓦_3b.json";
  EXPECT_THAT(links, testing::Contains(Path(link)));
  if (web.format == LodFormat::GlobalCesium) {
    // Each run publishes its own copies of the content, no copy takes the place of another, and a
    // tile published again leaves none of its earlier run's behind.
    std::size_t published = 0;
    for (const auto& entry : boost::filesystem::recursive_directory_iterator(folder.Path())) {
      published += entry.path().extension() == ".b3dm";
    }
    EXPECT_EQ(published, 8 * sample.nodes.size());
  }
}

TEST_P(MergingWebWriter, ATilePublishedAgainLeavesNoContentOfItsEarlierRun) {
  if (web.format != LodFormat::GlobalCesium) GTEST_SKIP() << "only the global tileset renames";
  const auto contentFiles = [&] {
    std::set<std::string> files;
    for (const auto& entry : boost::filesystem::recursive_directory_iterator(folder.Path())) {
      if (entry.path().extension() == ".b3dm") files.insert(entry.path().string());
    }
    return files;
  };
  ASSERT_TRUE(WriteTile(L"瓦 a") && WriteTile(L"瓦 b")) << log.Text();
  const std::set<std::string> first = contentFiles();
  ASSERT_EQ(first.size(), 2 * sample.nodes.size());

  ASSERT_TRUE(WriteTile(L"瓦 a")) << log.Text();
  const std::set<std::string> second = contentFiles();
  EXPECT_EQ(second.size(), first.size());
  std::vector<std::string> kept;
  // With n nodes to a tile, both sets hold 2n files. The second run of the first tile gives its n
  // files new names, so only the n of the other tile are in both sets; 2n would mean that names
  // were used again.
  std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                        std::back_inserter(kept));
  EXPECT_EQ(kept.size(), sample.nodes.size()) << "those of the other tile";
}

TEST_P(MergingWebWriter, EntersATileWhoseNodesWereNotWritten) {
  settings.meshENUOrigin.reset();
  settings.treeSRS = settings.outputSRS = "";
  settings.origin = {1500, -1200, 400};
  boost::filesystem::create_directories(tileFolder);
  writer = MakeWriter();
  ASSERT_TRUE(writer->EndTree(&sample.tree)) << log.Text();
  // The centre of the root's own box, as a point.
  rapidjson::Document root;
  root.Parse(test::readBytes(rootIndex).c_str());
  if (web.format == LodFormat::S3M) {
    const auto& box = root["tiles"][0]["boundingbox"];
    // Min and max are both the centre, so the box is a single point. It is relative to the origin,
    // while the sphere below includes it: 1500 + 20, -1200 + 20 and 400 + 2, with radius 0.
    for (const auto& corner : {box["min"].GetObject(), box["max"].GetObject()}) {
      EXPECT_EQ(Eigen::Vector3d(corner["x"].GetDouble(), corner["y"].GetDouble(),
                                corner["z"].GetDouble()),
                Eigen::Vector3d(20, 20, 2));
    }
  } else {
    const auto& sphere = root["root"]["children"][0]["boundingVolume"]["sphere"];
    EXPECT_EQ(Eigen::Vector4d(sphere[0].GetDouble(), sphere[1].GetDouble(), sphere[2].GetDouble(),
                              sphere[3].GetDouble()),
              Eigen::Vector4d(1520, -1180, 402, 0));
  }
}

TEST_P(MergingWebWriter, LeavesTheRootAsItWasAfterAFailure) {
  // Larger than anything else the tile writes, so that only entering the tile fails.
  const std::string padding(50000, 'x');
  test::writeBytes(rootIndex, web.format == LodFormat::S3M
                                  ? concat(R"({"tiles":[],"padding":")", padding, "\"}")
                                  : concat(R"({"asset":{"version":"1.0"},"padding":")", padding,
                                           R"(","root":{"children":[]}})"));
  ASSERT_TRUE(WriteTile(L"First"));
  const std::string before = test::readBytes(rootIndex);
  std::optional<test::FileSizeLimit> limit;
  // The limit is the present size of the root index, so the old text would just fit but one with a
  // second tile added would not. It comes into force after the nodes are written and lasts until
  // the reset.
  EXPECT_FALSE(WriteTile(L"Second", [&] { limit.emplace(before.size()); }));
  limit.reset();
  // The limit is gone by now, so this refusal comes from the tree itself, which is empty.
  const LodTree empty;
  EXPECT_FALSE(MakeWriter()->EndTree(&empty));
  EXPECT_EQ(test::readBytes(rootIndex), before);
  // A root index that cannot be parsed is kept as it stands, not replaced by a new one holding
  // just this tile.
  test::writeBytes(rootIndex, "{\"root\": [");
  EXPECT_FALSE(WriteTile(L"Second"));
  EXPECT_EQ(test::readBytes(rootIndex), "{\"root\": [");
}

}  // namespace
}  // namespace quiltmere::mvs
