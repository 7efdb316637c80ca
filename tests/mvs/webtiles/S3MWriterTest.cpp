/*
 * Writes the sample in the S3M format and reads the s3mb files back through parseS3mb, which
 * itself throws on a malformed layout. The tests look at textures, at the pages that link a node
 * to its children and at the tile info in JSON. A last test holds the texture compression against
 * the plain NVTT call of PlainDxt5.cpp.
 */
#include <rapidjson/document.h>

#include "mvs/lodmesh/s3m/TextureCompression.h"
#include "tests/mvs/webtiles/PlainDxt5.h"
#include "tests/mvs/webtiles/WebFixture.h"

namespace quiltmere::mvs {
namespace {

class S3MWriter : public WebFixture {
 protected:
  S3MWriter() : WebFixture(kWebFormats[4]) {}

  test::S3mbFile Parse(const char* name) const { return test::parseS3mb(tileFolder / name); }
};

TEST_F(S3MWriter, StoresRedAsRedAndLinksEveryChild) {
  sample.textures = test::makeTextures(2, 64);
  ASSERT_TRUE(WriteSample()) << log.Text();
  const test::S3mbFile root = Parse("Tile.s3mb");
  ASSERT_EQ(root.textures.size(), 2U);
  EXPECT_EQ(test::firstDxt5Pixel(root.textures[0].data), Eigen::Vector3i(255, 0, 0));
  EXPECT_EQ(test::firstDxt5Pixel(root.textures[1].data), Eigen::Vector3i(0, 255, 0));
  // A side of 64 is 2^6 and halves six times, down to 1 by 1.
  EXPECT_EQ(root.textures[0].maxMipLevel, 6U);

  // One page of geometry for the first child, and one without for each other.
  ASSERT_EQ(root.pageLODs.size(), 4U);
  const float range = root.pageLODs[0].rangeValue;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(root.pageLODs[i].childFile,
              i == 0 ? "Tile_0017.s3mb" : concat("Tile_0017_", i, ".s3mb"));
    EXPECT_EQ(root.pageLODs[i].geometries.size(), i == 0 ? 2U : 0U);
    EXPECT_EQ(root.pageLODs[i].rangeValue, range);
  }
  EXPECT_THAT(Parse("Tile_0018.s3mb").pageLODs[0].rangeValue, 1e30F);
}

TEST_F(S3MWriter, GivesAnEmptyLeafNoPageAndAnEmptyInnerNodeOnlyLinks) {
  // The nodes are kept with children before their parent: 0 is the first leaf, Tile_0018, and 4 is
  // the parent of the first four leaves, Tile_0017.
  sample.nodes[0].mesh.Clear();
  sample.nodes[4].mesh.Clear();
  ASSERT_TRUE(WriteSample()) << log.Text();
  EXPECT_TRUE(Parse("Tile_0018.s3mb").pageLODs.empty());
  const test::S3mbFile inner = Parse("Tile_0017.s3mb");
  ASSERT_EQ(inner.pageLODs.size(), 4U);
  for (const auto& page : inner.pageLODs) EXPECT_TRUE(page.geometries.empty());
}

TEST_F(S3MWriter, DescribesTheTreeInTheTileInfo) {
  ASSERT_TRUE(WriteSample()) << log.Text();
  rapidjson::Document info;
  info.Parse(test::readBytes(tileFolder / "Tile.json").c_str());
  const auto& tree = info["lodTreeExport"];
  EXPECT_STREQ(tree["name"].GetString(), "Tile");
  // Three levels of a quadtree hold 1 + 4 + 16 = 21 nodes. The leaf's lodNum is 2 because levels
  // count from 0 at the root.
  EXPECT_EQ(tree["status"]["lodCount"].GetInt(), 3);
  EXPECT_EQ(tree["status"]["tilesCount"].GetInt(), 21);
  const auto& root = tree["tileInfo"];
  EXPECT_STREQ(root["modelPath"].GetString(), "Tile.s3mb");
  EXPECT_EQ(root["children"].Size(), 4U);
  const auto& leaf = root["children"][0]["tileInfo"]["children"][0]["tileInfo"];
  EXPECT_STREQ(leaf["modelPath"].GetString(), "Tile_0018.s3mb");
  EXPECT_EQ(leaf["lodNum"].GetInt(), 2);
  EXPECT_FALSE(leaf.HasMember("children"));
}

TEST(TextureCompression, GivesThePictureOfOnePlainCall) {
  // Has to run before the comparison, or the first picture's first block could differ.
  test::warmUpNvtt();
  const struct {
    int width, height;
    std::uint32_t highestLevel;
  } cases[] = {{256, 256, 8}, {300, 200, 2}, {130, 67, 0}};
  for (const auto& c : cases) {
    RgbImage image(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // The casts wrap at 256, which gives sharp jumps among the gradients and so blocks that
        // are hard to compress alike by chance.
        image(x, y) = {static_cast<std::uint8_t>(x * 5 + y), static_cast<std::uint8_t>(x ^ y), 9};
      }
    }
    EXPECT_EQ(highestMipLevel(image), c.highestLevel);
    EXPECT_EQ(compressDxt5(image), test::plainDxt5(image)) << c.width << " by " << c.height;
  }
  EXPECT_FALSE(compressDxt5(RgbImage()));
}

}  // namespace
}  // namespace quiltmere::mvs
