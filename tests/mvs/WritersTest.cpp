/*
 * Runs the same expectations over all five formats, then the linking formats alone, then the file
 * naming and settings checks of the shared writer code. Most tests write the sample tree, and
 * ExpectHoldsSample reads it back through the fixture's Read and compares it with the sample.
 * Failures show up as a null writer, a false return or an empty path, often together with a log
 * message that the test matches.
 */
#include "tests/mvs/WriterFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace quiltmere::mvs {
namespace {

using testing::HasSubstr;

class EveryWriter : public FormatFixture {
 protected:
  /// From the root where the format has links, and otherwise from every node file.
  void ExpectHoldsSample() const {
    std::vector<Path> roots;
    for (const Path& file : writer->WrittenFiles()) {
      EXPECT_TRUE(isFile(file)) << file;
      // Written files can include images and material files, so only those with the model
      // extension are read.
      if (toWide(file.extension()) == L'.' + writer->Extension()) roots.push_back(file);
    }
    // These two formats are entered at one file, so a broken link shows up as lost content. For
    // 3MX that is the production root, which also tests the tile's entry there.
    if (GetParam() == LodFormat::OSGB) roots = {tileFolder / "Tile.osgb"};
    if (GetParam() == LodFormat::ThreeMX) roots = {rootIndex};
    test::expectHoldsSample(
        roots, [&](const Path& file) { return Read(file); }, sample, settings.outputSRS);
  }
};

INSTANTIATE_TEST_SUITE_P(Formats, EveryWriter,
                         testing::Values(LodFormat::OSGB, LodFormat::OBJ, LodFormat::FBX,
                                         LodFormat::DAE, LodFormat::ThreeMX));

TEST_P(EveryWriter, WritesTheWholeTreeWhereProjPutsIt) {
  writer = MakeWriter();
  ASSERT_TRUE(sample.Write(*writer, tileFolder)) << log.Text();
  ExpectHoldsSample();
  // Every listed file was found to exist above, so equal counts mean that no unlisted leftovers
  // remain in the folder.
  EXPECT_EQ(test::namesIn(tileFolder).size(), writer->WrittenFiles().size());
}

TEST_P(EveryWriter, KeepsUntexturedCroppedAndPartlyMappedMeshes) {
  sample.VaryMeshes();

  writer = MakeWriter();
  ASSERT_TRUE(sample.Write(*writer, tileFolder)) << log.Text();
  ExpectHoldsSample();
}

TEST_P(EveryWriter, MakesTheFolderOfAnUntexturedTile) {
  const Path file = WriteAlone(test::makeGridMesh(sample.tree.BoundingBox(), 2, 0), {});
  // Two cells a side make 8 triangles, hence 24 corners. With no textures there are no images
  // whose saving could create the folder first.
  EXPECT_EQ(Read(file).corners.size(), 24U);
}

TEST_P(EveryWriter, RefusesBadInput) {
  MVSMesh mesh = sample.Root().mesh;
  EXPECT_EQ(WriteAlone(mesh, test::makeTextures(1)), "");
  EXPECT_THAT(log.Take(), HasSubstr("2 textures but 1 images"));
  // A JPEG side is a 16-bit number, at most 65535, so a width of 70000 cannot be stored.
  EXPECT_EQ(WriteAlone(mesh, {RgbImage(4, 4), RgbImage(70000, 1)}), "");
  EXPECT_THAT(log.Take(), HasSubstr("Write Image: "));
  // The reference systems are kept in this test, because the NaN point is caught while converting
  // coordinates. The point stays in the mesh, so this case follows the two image cases.
  mesh.SetPoint(3, {NAN, 0, 0});
  EXPECT_EQ(WriteAlone(mesh, sample.textures), "");
  EXPECT_THAT(log.Take(), HasSubstr("cannot be converted"));

  EXPECT_FALSE(sample.Write(*MakeWriter(), tileFolder, L"../Out"));
  EXPECT_FALSE(MakeWriter()->WriteNode(sample.tree.Root(), &mesh, sample.textures));
}

TEST_P(EveryWriter, FailsOnAFullDiskAndDoesNotListTheFile) {
  MVSMesh mesh = test::makeGridMesh(sample.tree.BoundingBox(), 30, 0);
  const LodNode* root = sample.tree.Root();
  writer = MakeWriter();
  const test::FileSizeLimit limit(500);
  ASSERT_TRUE(writer->BeginNode(root, {}));
  const bool written = writer->WriteNode(root, &mesh, {});
  // Buffered output may hit the limit only when the file is closed, so either call may report the
  // failure. EndNode stands first so that it runs even if WriteNode has failed.
  EXPECT_FALSE(writer->EndNode(root, {}) && written);
  EXPECT_THAT(writer->WrittenFiles(),
              testing::Not(testing::Contains(tileFolder / toPath(writer->RootFileName()))));
}

// A suite of its own: the tests declared for EveryWriter are not repeated here, only its helper is
// inherited.
class LinkingWriter : public EveryWriter {};

INSTANTIATE_TEST_SUITE_P(Formats, LinkingWriter,
                         testing::Values(LodFormat::OSGB, LodFormat::ThreeMX));

TEST_P(LinkingWriter, ReachesTheNodesBelowAnEmptyMesh) {
  // Nodes without geometry must still carry the links to their children, or everything beneath
  // them would be unreachable from the root.
  sample.Root().mesh.Clear();
  sample.nodes[4].mesh.Clear();
  sample.nodes[0].mesh.Clear();
  writer = MakeWriter();
  ASSERT_TRUE(sample.Write(*writer, tileFolder));
  ExpectHoldsSample();
}

TEST_P(LinkingWriter, LinksOnceToAFileThatSiblingsShareEvenInAFreeTree) {
  for (const LodTreeType type : {LodTreeType::Square, LodTreeType::Free}) {
    settings.treeType = type;
    test::SampleLodTree small(1);
    writer = MakeWriter();
    const auto writeFile = [&](const wchar_t* name, std::size_t first, std::size_t last) {
      writer->SetTileName(name);
      ASSERT_TRUE(writer->BeginNode(small.nodes[first].node, small.textures));
      for (std::size_t i = first; i <= last; ++i) {
        ASSERT_TRUE(writer->WriteNode(small.nodes[i].node, &small.nodes[i].mesh, small.textures));
      }
      ASSERT_TRUE(writer->EndNode(small.nodes[first].node, small.textures));
    };
    // Free trees name a file by the tile name alone, so the children need another name or the
    // parent would take the same file. The children go first, which makes them files[0] and the
    // parent files[1].
    writeFile(type == LodTreeType::Free ? L"Children" : L"Tile", 0, 3);
    writeFile(L"Tile", 4, 4);

    const std::vector<Path>& files = writer->WrittenFiles();
    EXPECT_THAT(Read(files[1]).links, testing::ElementsAre(files[0].filename()));
    // Four sibling meshes of 32 triangles share the file, reached through a single link.
    EXPECT_EQ(Read(files[0]).corners.size(), 4U * 32 * 3);
  }
}

class WriterBase : public WriterFixture {
 protected:
  WriterBase() : WriterFixture(LodFormat::OSGB) {}
};

TEST_F(WriterBase, NamesNodeFiles) {
  const struct {
    LodTreeType type;
    std::wstring tile, id, nodeFile, rootFile;
  } cases[] = {{LodTreeType::Square, L"T", L"26", L"T_0017_1A.osgb", L"T.osgb"},
               {LodTreeType::Cube, L"T", L"0", L"T_0017.osgb", L"T.osgb"},
               {LodTreeType::Square, L"", L"4294967296", L"0017_100000000.osgb", L"root.osgb"},
               {LodTreeType::Free, L"T", L"26", L"T.osgb", L"T.osgb"}};
  LodNode* node = sample.tree.Root()->children[0].get();
  for (const auto& c : cases) {
    settings.treeType = c.type;
    node->id = c.id;
    writer = MakeWriter();
    writer->SetTileName(c.tile);
    EXPECT_EQ(writer->NodeFileName(node), c.nodeFile);
    EXPECT_EQ(writer->NodeFileName(sample.tree.Root()), c.rootFile);
  }
}

TEST_F(WriterBase, RefusesSettingsItCannotHonour) {
  settings.outputSRS = "nonsense";
  EXPECT_FALSE(MakeWriter());
  EXPECT_THAT(log.Take(), HasSubstr("create output spatial reference failed"));

  // Mars is a good system, but no transformation leads there.
  settings.outputSRS = "IAU_2015:49900";
  EXPECT_FALSE(MakeWriter());
  EXPECT_THAT(log.Take(), HasSubstr("Set SRSAndOrigin failed"));
  // Without a mesh origin nothing has to be transformed, so the same output system is now
  // accepted. This also leaves the compression value as the only reason for the refusal below.
  settings.meshENUOrigin.reset();
  EXPECT_TRUE(MakeWriter());

  settings.options.put("Compression", "Lossy");
  EXPECT_FALSE(MakeWriter());
}

}  // namespace
}  // namespace quiltmere::mvs
