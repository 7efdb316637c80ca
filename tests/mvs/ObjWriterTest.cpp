/*
 * Compares the text of written OBJ and MTL files exactly, down to digits and index order. Meshes
 * go through the fixture's WriteAlone, and BodyOf checks and strips the two header lines, whose
 * time changes from run to run. The last test calls the writer step by step instead, because it
 * needs a node file that is still open.
 */
#include "tests/mvs/WriterFixture.h"

namespace quiltmere::mvs {
namespace {

class ObjWriter : public WriterFixture {
 protected:
  ObjWriter() : WriterFixture(LodFormat::OBJ) { DropReferenceSystems(); }

  static std::string BodyOf(const Path& file) {
    const std::string text = test::readBytes(file);
    const std::size_t headerEnd = text.find('\n', text.find('\n') + 1);
    EXPECT_THAT(text.substr(0, headerEnd),
                testing::MatchesRegex("# quiltmere Korvane OBJ Exporter\n"
                                      "# create time:[0-9]{4}-[A-Z][a-z]{2}-[0-9]{2} [0-9:]{8}"));
    return text.substr(headerEnd + 1);
  }
};

TEST_F(ObjWriter, WritesMaterialsAndFaceGroups) {
  MVSMesh mesh = test::makeGridMesh({{0, 0, 0}, {123.45678901234567, 1, 0}}, 1, 1);
  auto& map = *mesh.FindUVMap("uv_mapping0");
  map.uvs[1].x() = 0.123F;
  map.faceTexture[1] = kNoTexture;
  map.uvIndex[mesh.Surface().Corners(0)[2]] = kNoUV;
  // The corner set to kNoUV points at an extra "vt 0 0" appended as number 5, while the untextured
  // face uses vt 1 throughout. Coordinates keep 16 significant digits, and 0.123F shows its float
  // rounding.
  EXPECT_EQ(BodyOf(WriteAlone(mesh, test::makeTextures(1))),
            "mtllib Tile.mtl\n"
            "v 0.000000000000000e+00 0.000000000000000e+00 0.000000000000000e+00\n"
            "v 1.234567890123457e+02 0.000000000000000e+00 0.000000000000000e+00\n"
            "v 0.000000000000000e+00 1.000000000000000e+00 0.000000000000000e+00\n"
            "v 1.234567890123457e+02 1.000000000000000e+00 0.000000000000000e+00\n"
            "vt 0 0\nvt 0.123000003397465 0\nvt 0 1\nvt 1 1\nvt 0 0\n"
            "usemtl Tile_0\nf 1/1 2/2 4/5\nusemtl Tile_fillcolor\nf 1/1 4/1 3/1\n");
  EXPECT_EQ(BodyOf(tileFolder / "Tile.mtl"),
            "newmtl Tile_0\nKa 1 1 1\nKd 1 1 1\nd 1\nNs 0\nillum 1\nmap_Kd Tile_0000.jpg\n"
            "newmtl Tile_fillcolor\nKa 0.501961 0.501961 0.501961\nKd 0.501961 0.501961 0.501961\n"
            "d 1\nNs 0\nillum 1\n");

  // Without UVs the faces carry bare vertex numbers, and Tile_0 is still named although no face
  // uses it.
  map.uvs.clear();
  map.faceTexture[0] = kNoTexture;
  EXPECT_THAT(BodyOf(WriteAlone(mesh, test::makeTextures(1))),
              testing::EndsWith("e+00\nusemtl Tile_0\nusemtl Tile_fillcolor\nf 1 2 4\nf 1 4 3\n"));
}

TEST_F(ObjWriter, DoesNotOverwriteOneNodeWithAnother) {
  auto& first = sample.nodes[0];
  auto& second = sample.nodes[1];
  writer = MakeWriter();
  ASSERT_TRUE(writer->BeginNode(first.node, sample.textures));
  EXPECT_TRUE(writer->WriteNode(first.node, &first.mesh, sample.textures));
  // Only the first node was begun, so the open file must refuse its sibling.
  EXPECT_FALSE(writer->WriteNode(second.node, &second.mesh, sample.textures));
}

}  // namespace
}  // namespace quiltmere::mvs
