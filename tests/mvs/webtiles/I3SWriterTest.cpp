/*
 * Checks the I3S writer in its two roles: as the scene's writer it lays out a layer with a leaf
 * for each tile, and as a tile's writer it fills in nodes below such a leaf. WriteSample goes
 * through both, and the sample's top node then has the id 1. Tests that call MakeWriter and
 * sample.Write themselves skip the layer and so choose TilePath on their own. Results are read
 * back from the node folders as JSON documents, textures and raw geometry buffers.
 */
#include <cstring>
#include <set>

#include <rapidjson/document.h>

#include "foundation/image/ImageFile.h"
#include "tests/mvs/webtiles/WebFixture.h"

namespace quiltmere::mvs {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

rapidjson::Document readJson(const Path& file) {
  rapidjson::Document document;
  document.Parse(test::readBytes(file).c_str());
  EXPECT_FALSE(document.HasParseError()) << file;
  return document;
}

class I3SWriter : public WebFixture {
 protected:
  I3SWriter() : WebFixture(kWebFormats[3]) {}

  Path NodeFolder(const std::string& id) const { return tileFolder / "nodes" / id; }
  rapidjson::Document Node(const std::string& id) const {
    return readJson(NodeFolder(id) / "3dNodeIndexDocument.json");
  }

  /// An attribute of a geometry buffer, as the layout has them: positions, normals, then
  /// texture coordinates, after a count of corners and one of features.
  template <class Value>
  std::vector<Value> Attribute(const std::string& id, int number) const {
    const std::string buffer = test::readBytes(NodeFolder(id) / "geometries/0.bin");
    std::uint32_t corners = 0;
    std::memcpy(&corners, buffer.data(), sizeof corners);
    std::vector<Value> values(corners);
    // The first 8 bytes are the two counts, and positions and normals take 12 bytes a corner each.
    // With 6 corners, normals start at 8 + 72 = 80 and texture coordinates at 152. The formula
    // holds for numbers 0 to 2, as what precedes them has that width.
    std::memcpy(static_cast<void*>(values.data()), &buffer[8 + 12 * number * corners],
                sizeof(Value) * corners);
    return values;
  }
  std::vector<Eigen::Vector2f> TexCoords(const std::string& id) const {
    return Attribute<Eigen::Vector2f>(id, 2);
  }
};

TEST_F(I3SWriter, HangsATileBelowItsPlaceInTheLayer) {
  // A parent of nullptr means that parentNode has to be null, while a string has to equal the
  // parent's id. Children of the node named root are numbered afresh, so its second child is 1 and
  // not root-1.
  const struct {
    const char* tilePath;
    const char *top, *parent, *child;
    int level;
  } cases[] = {
      {"0-3", "0-3", "0", "0-3-1", 3}, {"root", "root", nullptr, "1", 2}, {"", "", "", "1", 2}};
  for (const auto& c : cases) {
    settings.options.put("TilePath", c.tilePath);
    // WriteSample is avoided here, because it would publish a layer and replace TilePath with the
    // leaf of that layer.
    writer = MakeWriter();
    ASSERT_TRUE(sample.Write(*writer, tileFolder));
    const auto document = Node(*c.top ? c.top : "");
    EXPECT_EQ(document["level"].GetInt(), c.level) << c.tilePath;
    if (c.parent) {
      EXPECT_STREQ(document["parentNode"]["id"].GetString(), c.parent);
    } else {
      EXPECT_TRUE(document["parentNode"].IsNull()) << c.tilePath;
    }
    EXPECT_STREQ(document["children"][1]["id"].GetString(), c.child);
    EXPECT_EQ(Node(c.child)["level"].GetInt(), c.level + 1);
  }
}

// UTM zones run from 1 to 60, which makes 32601 to 32660 the northern codes and 32701 to 32760 the
// southern ones. The refused cases include the codes just outside both ranges, another projection
// and a name that is no EPSG code.
TEST_F(I3SWriter, DeclaresOnlyWgs84AndItsProjectionsAsTheLayerSystem) {
  const struct {
    const char* outputSRS;
    int horizontal, vertical;  // 0 for a system that is refused
  } cases[] = {{"EPSG:32632", 32632, -1},
               {"EPSG:32632+5773", 32632, 5773},
               {"EPSG:32732", 32732, -1},
               {"EPSG:4326", 4326, -1},
               {"EPSG:3857", 3857, -1},
               {"EPSG:32600", 0, 0},
               {"EPSG:32661", 0, 0},
               {"EPSG:32700", 0, 0},
               {"EPSG:32761", 0, 0},
               {"EPSG:2000", 0, 0},
               {"WGS84", 0, 0}};
  TileLayoutInfo tile;
  tile.Name = L"T";
  tile.BoundingBox = sample.tree.BoundingBox();
  LodMeshWriterSettings scene;
  scene.formatCode = LodFormat::I3S;
  const RefPtr<LodMeshWriter> layer = createLodMeshWriter(scene, LockType::FileLock);
  const std::string& recon = settings.treeSRS;

  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputSRS);
    const bool accepted = c.horizontal != 0;
    TileOutputs outputs;
    EXPECT_EQ(layer->WriteScene({tile}, recon, recon, c.outputSRS, outputs), accepted);
    // WriteScene refuses without a word in the log, and PublishScene is the one that names the
    // system. Take also empties the log, so the later check sees only what PublishScene wrote.
    EXPECT_EQ(log.Take(), "");
    const Path publishFolder = folder / "Layers" / c.outputSRS;
    ASSERT_EQ(layer->PublishScene(publishFolder, {tile}, recon, recon, c.outputSRS), accepted)
        << log.Text();
    if (!accepted) {
      EXPECT_THAT(log.Take(), HasSubstr(std::string("Write Scene, invalid SRS:") + c.outputSRS));
      continue;
    }
    const auto document = readJson(publishFolder / "3dSceneLayer.json");
    const auto& system = document["spatialReference"];
    EXPECT_EQ(system["wkid"].GetInt(), c.horizontal);
    EXPECT_EQ(system["latestWkid"].GetInt(), c.horizontal);
    EXPECT_EQ(system.HasMember("vcsWkid"), c.vertical > 0);
    if (c.vertical > 0) {
      EXPECT_EQ(system["latestVcsWkid"].GetInt(), c.vertical);
    }
    EXPECT_STREQ(document["store"]["version"].GetString(), "1.6");

    // The extent holds the tile's corners as they lie in the layer's system.
    const std::string horizontal = concat("EPSG:", c.horizontal);
    BoundingBox3D expected;
    // The bits of corner choose max or min for x, y and z: 5 is max x, min y, max z. All eight are
    // converted because a box turned by the projection may have its extremes at any of them.
    for (int corner = 0; corner < 8; ++corner) {
      const BoundingBox3D& box = tile.BoundingBox;
      const Eigen::Vector3d inTree((corner & 4 ? box.max : box.min).x(),
                                   (corner & 2 ? box.max : box.min).y(),
                                   (corner & 1 ? box.max : box.min).z());
      expected.Extend(test::SampleLodTree::ToOutput(inTree, horizontal));
    }
    // For EPSG:4326 the extent is in degrees, where 1e-8 is about a millimetre on the ground, the
    // same as 1e-3 in metres.
    const double tolerance = c.horizontal == 4326 ? 1e-8 : 1e-3;
    const auto& extent = document["store"]["extent"];
    ASSERT_EQ(extent.Size(), 4U);
    EXPECT_NEAR(extent[0].GetDouble(), expected.min.x(), tolerance);
    EXPECT_NEAR(extent[1].GetDouble(), expected.min.y(), tolerance);
    EXPECT_NEAR(extent[2].GetDouble(), expected.max.x(), tolerance);
    EXPECT_NEAR(extent[3].GetDouble(), expected.max.y(), tolerance);
  }
}

// The last digit of an id counts quadrants so that 1 lies beside 0, 2 lies across the other axis
// and 3 is diagonal to 0. Node 1-0-3 therefore touches the middle of the tile: it has 3 siblings,
// 2 nodes each of 1-1 and 1-2, and 1-3-0, which makes 8. Node 1-3-3 lies in the outer corner and
// has its siblings alone.
TEST_F(I3SWriter, ListsTheNodesOfALevelThatTouchAsNeighbours) {
  // The quadrants of the sample are 20 m wide, and theirs 10 m; a shared corner makes neighbours.
  const struct {
    const char* node;
    std::set<std::string> neighbours;
  } cases[] = {{"1", {}},
               {"1-0", {"1-1", "1-2", "1-3"}},
               {"1-0-1", {"1-0-0", "1-0-2", "1-0-3", "1-1-0", "1-1-2"}},
               {"1-0-3", {"1-0-0", "1-0-1", "1-0-2", "1-1-0", "1-1-2", "1-2-0", "1-2-1", "1-3-0"}},
               {"1-3-3", {"1-3-0", "1-3-1", "1-3-2"}}};
  ASSERT_TRUE(WriteSample()) << log.Text();
  for (const auto& c : cases) {
    const rapidjson::Document document = Node(c.node);
    const auto member = document.FindMember("neighbors");
    ASSERT_NE(member, document.MemberEnd()) << c.node;
    // A node without neighbours has null in place of an empty list.
    if (member->value.IsNull()) {
      EXPECT_TRUE(c.neighbours.empty()) << c.node;
      continue;
    }
    std::set<std::string> found;
    for (const auto& neighbour : member->value.GetArray()) {
      const std::string id = neighbour["id"].GetString();
      // The link is relative to the node's own folder, beside which the neighbour's folder lies.
      EXPECT_EQ(neighbour["href"].GetString(), "../" + id);
      found.insert(id);
    }
    EXPECT_EQ(found, c.neighbours) << c.node;
  }
}

TEST_F(I3SWriter, PacksSeveralTexturesIntoOne) {
  const MVSMesh& mesh = sample.Root().mesh;
  ASSERT_TRUE(WriteSample()) << log.Text();
  EXPECT_THAT(test::namesIn(NodeFolder("1/textures")), ElementsAre("0_0.bin"));
  const auto shared = readJson(NodeFolder("1/shared/sharedResource.json"));
  EXPECT_EQ(shared["materialDefinitions"].MemberCount(), 1U);
  EXPECT_EQ(shared["textureDefinitions"].MemberCount(), 1U);

  test::writeBytes(folder / "packed.jpg", test::readBytes(NodeFolder("1/textures/0_0.bin")));
  const auto packed = loadImage(folder / "packed.jpg");
  ASSERT_TRUE(packed);
  // Rows of faces take the red and the green picture in turn.
  const auto uvs = TexCoords("1");
  const auto& faceTexture = mesh.FindUVMap("uv_mapping0")->faceTexture;
  for (std::size_t corner = 0; corner < uvs.size(); ++corner) {
    // A coordinate of 1 would give the column after the last, so it is clamped to width - 1.
    const int x = std::clamp<int>(uvs[corner].x() * packed->width, 0, packed->width - 1);
    // Here v runs down, as the rows of the picture do.
    const int y = std::clamp<int>(uvs[corner].y() * packed->height, 0, packed->height - 1);
    const std::uint8_t* pixel = &packed->pixels[3 * (y * packed->width + x)];
    // The buffer has no indices: three corners in a row are one face, in the order of the mesh, so
    // corner / 3 finds the face's original picture.
    const int channel = faceTexture[corner / 3] == 0 ? 0 : 1;
    // The wide margins of 200 and 60 leave room for the losses of JPEG.
    EXPECT_GT(pixel[channel], 200) << corner;
    EXPECT_LT(pixel[1 - channel], 60) << corner;
  }
}

TEST_F(I3SWriter, RefusesAPackTooLargeForJpeg) {
  // The layer comes before MakeWriter, since it puts the TilePath and box that the writer is made
  // with.
  PublishI3SLayer();
  writer = MakeWriter();
  ASSERT_TRUE(writer->BeginTree(&sample.tree));
  MVSMesh mesh = sample.Root().mesh;
  // JPEG stores its sides in 16 bits, so a picture 70000 wide cannot be held by one file.
  EXPECT_FALSE(writer->WriteNode(sample.tree.Root(), &mesh, {RgbImage(70000, 1), RgbImage(4, 4)}));
  EXPECT_THAT(log.Take(), HasSubstr("too large for JPEG"));
}

TEST_F(I3SWriter, TakesNormalsFromMetresEvenForGeographicOutput) {
  for (const char* system : {"EPSG:32632", "EPSG:4326"}) {
    settings.outputSRS = system;
    writer = MakeWriter();
    ASSERT_TRUE(sample.Write(*writer, tileFolder));
    // The sheet rises by a tenth of its way east.
    const Eigen::Vector3f expected = Eigen::Vector3f(-0.1F, 0, 1).normalized();
    for (const Eigen::Vector3f& normal : Attribute<Eigen::Vector3f>("", 1)) {
      ASSERT_LT((normal - expected).norm(), 0.01) << system << ": " << normal.transpose();
    }
  }
}

// With two vertices and no face there is nothing to draw, so the node keeps its index document but
// gets neither a geometry nor a texture folder.
TEST_F(I3SWriter, GivesVerticesWithoutFacesNoGeometry) {
  MVSMesh& mesh = sample.Root().mesh;
  mesh.Clear();
  for (const Eigen::Vector3d& point : {Eigen::Vector3d(1500, -1200, 400), {1540, -1160, 404}}) {
    mesh.AddVertex(point);
  }
  ASSERT_TRUE(WriteSample()) << log.Text();
  EXPECT_THAT(test::namesIn(NodeFolder("1")), ElementsAre("3dNodeIndexDocument.json"));
  EXPECT_TRUE(Node("1")["geometryData"].IsNull());
}

TEST_F(I3SWriter, GivesEveryTileItsOwnLeafEvenWhenTheyCoincide) {
  std::vector<TileLayoutInfo> tiles(11);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    tiles[i].Name = L"T" + std::to_wstring(i);
    tiles[i].BoundingBox = sample.tree.BoundingBox();
  }
  // Ten boxes are identical and the last reaches 50 m further, so splitting by position alone
  // cannot separate the tiles.
  tiles[10].BoundingBox.max.x() += 50;
  LodMeshWriterSettings scene;
  scene.formatCode = LodFormat::I3S;
  TileOutputs outputs;
  const RefPtr<LodMeshWriter> layer = createLodMeshWriter(scene, LockType::FileLock);
  ASSERT_TRUE(layer->WriteScene(tiles, settings.treeSRS, settings.treeSRS, web.outputSRS, outputs));
  std::set<std::wstring> leaves;
  for (const auto& [name, output] : outputs) {
    EXPECT_FALSE(output.NodeId.empty()) << toUTF8(name);
    leaves.insert(output.NodeId);
  }
  // The set drops repeated ids, so equal sizes mean that each of the 11 tiles has a leaf of its
  // own.
  EXPECT_EQ(leaves.size(), tiles.size());

  // A missing system is a refusal, not a crash.
  const std::string enu = settings.treeSRS;
  for (const auto& [recon, mesh] : {std::pair<std::string, std::string>("", enu), {enu, ""}}) {
    EXPECT_FALSE(layer->WriteScene(tiles, recon, mesh, web.outputSRS, outputs));
  }
  EXPECT_FALSE(layer->WriteScene(tiles, settings.treeSRS, settings.treeSRS, "EPSG:32661", outputs));
}

}  // namespace
}  // namespace quiltmere::mvs
