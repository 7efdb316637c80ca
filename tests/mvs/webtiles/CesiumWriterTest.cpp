/*
 * Writes the sample tree, or a node alone, with the Cesium and GlobalCesium writers and checks the
 * bytes and JSON that land on disk. WriteSample exercises a whole tile with its root index, while
 * WriteAlone returns one node's glTF with the b3dm header cut off, so that wordAt and parse can
 * count from its start. Options go into settings before either call, because both make their
 * writer from them. Two plain tests cover the names of published files and the numbering of
 * geographic cells.
 */
#include <cstring>

#include <rapidjson/document.h>

#include "mvs/lodmesh/cesium/GeographicCell.h"
#include "mvs/lodmesh/cesium/GridPublisher.h"
#include "tests/mvs/webtiles/WebFixture.h"

namespace quiltmere::mvs {
namespace {

// The at() checks the word's last byte, so a word that runs past the end throws out_of_range
// instead of being read from beyond the string.
std::uint32_t wordAt(const std::string& bytes, std::size_t at) {
  std::uint32_t word = 0;
  std::memcpy(&word, &bytes.at(at + 3) - 3, sizeof word);
  return word;
}

rapidjson::Document parse(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str());
  // EXPECT rather than ASSERT, which can only be used in a function returning void.
  EXPECT_FALSE(document.HasParseError()) << text.substr(0, 100);
  return document;
}

class TilesWriter : public WebFixture {
 protected:
  explicit TilesWriter(const WebFormat& format = kWebFormats[0]) : WebFixture(format) {}

  /// The glTF of a node written alone.
  std::string WriteAlone(const MVSMesh& mesh, std::size_t headerBytes = 48) {
    test::SampleLodTree alone(0);
    alone.Root().mesh = mesh;
    writer = MakeWriter();
    EXPECT_TRUE(alone.WriteNodes(*writer, tileFolder)) << log.Text();
    if (writer->WrittenFiles().empty()) return "";
    const std::string b3dm = test::readBytes(writer->WrittenFiles().front());
    EXPECT_EQ(b3dm.substr(0, 4), "b3dm");
    EXPECT_EQ(wordAt(b3dm, 8), b3dm.size());
    return b3dm.substr(headerBytes);
  }
};

TEST_F(TilesWriter, WritesGlbAfterAFeatureTableOfNoBatches) {
  ASSERT_TRUE(WriteSample()) << log.Text();
  const std::string b3dm = test::readBytes(tileFolder / "Tile.b3dm");
  // After magic, version and total length come four section lengths: 0x14 is the 20 bytes of
  // feature table JSON, the others are zero. The JSON has 18 characters and two spaces of padding,
  // so the glTF starts at 28 + 20 = 48, the default of headerBytes.
  EXPECT_EQ(b3dm.substr(12, 16), std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(b3dm.substr(28, 20), "{\"BATCH_LENGTH\":0}  ");
  const std::string glb = b3dm.substr(48);
  const std::uint32_t jsonLength = wordAt(glb, 12);
  EXPECT_EQ(jsonLength % 4, 0U);
  EXPECT_EQ(wordAt(glb, 8), glb.size());
  EXPECT_EQ(wordAt(glb, 20 + jsonLength) % 4, 0U);
  const auto json = parse(glb.substr(20, jsonLength));
  EXPECT_STREQ(json["asset"]["generator"].GetString(), "QUILTMERE2GLTF");
  EXPECT_TRUE(json["extensions"]["CESIUM_RTC"]["center"].IsArray());
}

TEST_F(TilesWriter, ScalesGeometricErrorsAndLinksTheTopDocument) {
  settings.options.put("GeometryErrorFactor", 0.5);
  ASSERT_TRUE(WriteSample()) << log.Text();
  const auto tileset = parse(test::readBytes(tileFolder / "Tile.json"));
  EXPECT_STREQ(tileset["asset"]["version"].GetString(), "1.0");
  EXPECT_EQ(tileset["geometricError"].GetDouble(), 20);
  const auto& root = tileset["root"];
  EXPECT_STREQ(root["refine"].GetString(), "REPLACE");
  EXPECT_EQ(root["geometricError"].GetDouble(), 0.5);
  EXPECT_EQ(root["children"][0]["geometricError"].GetDouble(), 0.25);
  // A tile that leaves out refine inherits its parent's.
  EXPECT_FALSE(root["children"][0].HasMember("refine"));
  EXPECT_STREQ(root["children"][3]["content"]["url"].GetString(), "Tile_0017_3.b3dm");

  const auto scene = parse(test::readBytes(rootIndex));
  const auto& entry = scene["root"]["children"][0];
  EXPECT_EQ(entry["geometricError"].GetDouble(),
            0.5 * entry["boundingVolume"]["sphere"][3].GetDouble());
  EXPECT_STREQ(entry["children"][0]["content"]["url"].GetString(), "Tile/Tile.json");
}

TEST_F(TilesWriter, KeepsTheShadersOfGltf1) {
  settings.options.put("GLTF_VERSION", 1);
  const struct {
    int textures;
    std::uint32_t vertexShader, fragmentShader;
  } cases[] = {{1, 214, 130}, {0, 241, 182}};
  for (const auto& c : cases) {
    const std::string gltf =
        WriteAlone(test::makeGridMesh(sample.tree.BoundingBox(), 2, c.textures));
    EXPECT_EQ(gltf.substr(0, 4), "glTF");
    EXPECT_EQ(wordAt(gltf, 4), 1U);
    const std::uint32_t jsonLength = wordAt(gltf, 12);
    const std::string text = gltf.substr(20, jsonLength);
    EXPECT_EQ(text.back(), '\n');
    const auto json = parse(text);
    const auto& views = json["bufferViews"];
    EXPECT_EQ(views["bufferView_vertexShader"]["byteLength"].GetUint(), c.vertexShader);
    EXPECT_EQ(views["bufferView_fragmentShader"]["byteOffset"].GetUint(), c.vertexShader);
    EXPECT_EQ(views["bufferView_fragmentShader"]["byteLength"].GetUint(), c.fragmentShader);
    // Offsets count from the end of the JSON, where the two shaders come first: positions begin at
    // 214 + 130 = 344 with a texture and at 241 + 182 = 423 without.
    EXPECT_EQ(views["bv_pos_0"]["byteOffset"].GetUint(), c.vertexShader + c.fragmentShader);
    EXPECT_EQ(gltf.substr(20 + jsonLength, 22), "precision highp float;");
    EXPECT_EQ(views.HasMember("bufferView_imgage_0"), c.textures > 0);
    // The raw text is searched, since parsing would turn the escaped slash into a plain one.
    EXPECT_EQ(text.find(R"("mimeType":"image\/jpeg")") != std::string::npos, c.textures > 0);
  }

  // Faces without a texture in a textured node are drawn by a technique of their own.
  MVSMesh mixed = test::makeGridMesh(sample.tree.BoundingBox(), 2, 1);
  mixed.FindUVMap(MVSMesh::DefaultUVMapName())->faceTexture[0] = kNoTexture;
  const std::string gltf = WriteAlone(mixed);
  const auto json = parse(gltf.substr(20, wordAt(gltf, 12)));
  EXPECT_STREQ(json["materials"]["material"]["technique"].GetString(), "technique_color");
  EXPECT_STREQ(json["techniques"]["technique_color"]["program"].GetString(), "program_color");
  EXPECT_STREQ(json["programs"]["program_color"]["vertexShader"].GetString(), "vertexShader_color");
  const auto& views = json["bufferViews"];
  EXPECT_EQ(views["bufferView_vertexShader_color"]["byteLength"].GetUint(), 241U);
  EXPECT_EQ(views["bufferView_fragmentShader_color"]["byteLength"].GetUint(), 182U);
  EXPECT_EQ(views["bufferView_vertexShader"]["byteLength"].GetUint(), 214U);
}

class GlobalTilesWriter : public TilesWriter {
 protected:
  GlobalTilesWriter() : TilesWriter(kWebFormats[2]) {}
};

TEST_F(GlobalTilesWriter, WritesGltf1AfterABareHeader) {
  // This format keeps gltfVersion at 2, so the fixture puts no GLTF_VERSION, and the writer still
  // gives version 1. The header is 28 bytes because no feature table follows it.
  const std::string gltf = WriteAlone(sample.Root().mesh, 28);
  EXPECT_EQ(gltf.substr(0, 4), "glTF");
  EXPECT_EQ(wordAt(gltf, 4), 1U);
}

TEST_F(GlobalTilesWriter, RefusesALinkToContentThatWasNotWritten) {
  // The sample's first node is a leaf. Without its content the tile must fail and the root index
  // must stay free of a link to it.
  sample.nodes.erase(sample.nodes.begin());
  ASSERT_FALSE(WriteSample());
  EXPECT_THAT(log.Take(), testing::HasSubstr("content was not written: 18/"));
  EXPECT_EQ(test::readBytes(rootIndex).find("Tile.json"), std::string::npos);
}

// The root index is shared with the writers of other computers: one too large to be parsed is
// neither read whole nor replaced.
TEST_F(GlobalTilesWriter, LeavesARootIndexTooLargeToReadAsItIs) {
  ASSERT_TRUE(WriteSample());
  // A limit of 1000 nodes gives the 100000 bytes of the message, 100 for each node; the index
  // below has 200012. The write before this shows that the same setup succeeds under the usual
  // limit.
  const test::ScopedVariable ceiling("QUILTMERE_DOCUMENT_NODE_LIMIT", "1000");
  const std::string huge = "{\"asset\":\"" + std::string(200'000, 'x') + "\"}";
  test::writeBytes(rootIndex, huge);
  EXPECT_FALSE(WriteSample());
  EXPECT_THAT(log.Take(), testing::HasSubstr("the index is larger than 100000 bytes"));
  EXPECT_EQ(test::readBytes(rootIndex), huge);
}

TEST(GridPublisher, GivesTwoColumnsThatShareDigitsNamesOfTheirOwn) {
  const test::TempFolder folder;
  // Number 2001 of column 1 and number 1 of column 12 would both be 12001.
  test::writeBytes(folder / "scene/10/5/12000.b3dm", "");
  Path first = folder / "data/10/5/1Afirst.b3dm", second = folder / "data/10/5/12Asecond.b3dm";
  test::writeBytes(first, "first");
  test::writeBytes(second, "second");
  GridPublisher publisher(folder / "data", folder / "scene");
  // For column 1 the existing 12000 reads as number 2000, so the next name is 12001. For column 12
  // it reads as number 0, whose successor 12001 has just been taken, so 12002 follows.
  // PublishContent changes the path it is given to the new name.
  ASSERT_TRUE(publisher.PublishContent(first, {10, 5, 1}));
  ASSERT_TRUE(publisher.PublishContent(second, {10, 5, 12}));
  EXPECT_EQ(first.filename(), "12001.b3dm");
  EXPECT_EQ(second.filename(), "12002.b3dm");
  EXPECT_EQ(test::readBytes(folder / "scene/10/5/12001.b3dm"), "first");
  EXPECT_EQ(test::readBytes(folder / "scene/10/5/12002.b3dm"), "second");
}

TEST(GeographicCell, CountsFromTheEquatorAndThePrimeMeridian) {
  const struct {
    int level;
    double longitude, latitude;
    int row, column;
  } cases[] = {{10, 120.3, 30.5, 173, 684},
               {16, -73.9857, 40.7484, 14836, -26937},
               {5, -0.1, -0.1, 0, 0},
               {5, 0.1, 0.1, 0, 0}};
  // A cell is 180 / 2^level degrees wide and the quotient is cut towards zero. At level 10 that is
  // 0.17578 degrees, so 30.5 gives 173.5 and row 173. At level 16 the longitude gives -26937.4 and
  // column -26937, where rounding down would give -26938. Hence -0.1 and 0.1 share cell 0.
  for (const auto& c : cases) {
    const GeographicCell cell = GeographicCell::At(c.level, c.longitude, c.latitude);
    EXPECT_EQ(std::pair(cell.row, cell.column), std::pair(c.row, c.column)) << c.level;
  }
  EXPECT_EQ(GeographicCell::At(10, 120.3, 30.5).Folder(), Path("10/173"));
}

}  // namespace
}  // namespace quiltmere::mvs
