/*
 * Checks the summaries of a LOD tree, the halving of boxes, the choice of a scene writer by format
 * name and the reading of tiles from XML. The tree tests work on a ready-made sample, the others
 * on small inputs written out in place.
 */
#include <gmock/gmock.h>

#include "foundation/text/TreeText.h"
#include "mvs/lodmesh/LodScene.h"
#include "tests/support/lod/SampleLodTree.h"

namespace quiltmere::mvs {
namespace {

using Eigen::Vector3d;

TEST(LodTree, SummarisesItsNodes) {
  test::SampleLodTree sample;
  LodNode* root = sample.tree.Root();
  LodNode* leaf = sample.nodes.front().node;
  int lowest = 0, highest = 0;
  sample.tree.LevelRange(lowest, highest);
  EXPECT_EQ(std::pair(lowest, highest), std::pair(16, 18));
  // An empty tree gives an inverted range, which a caller can tell from a real one because lowest
  // is above highest.
  LodTree().LevelRange(lowest, highest);
  EXPECT_EQ(std::pair(lowest, highest), std::pair(INT32_MAX, INT32_MIN));
  EXPECT_EQ(root->CountDescendants(), 20);
  EXPECT_EQ(leaf->Root(), root);

  // With the other boxes gone, the root's box can only come from the one leaf. A branch without a
  // box below it ends up with an invalid box, not with a missing one.
  for (auto& entry : sample.nodes) entry.node->subtreeBox.reset();
  leaf->subtreeBox = BoundingBox3D({1, 2, 3}, {4, 5, 6});
  root->UpdateSubtreeBox();
  EXPECT_EQ(root->subtreeBox->max, Vector3d(4, 5, 6));
  EXPECT_FALSE(root->children[1]->subtreeBox.value().IsValid());
}

TEST(LodTree, SplitsABoxAtTheFirstOfItsLongestSides) {
  // Size (4, 4, 2) has a tie that goes to x: the upper half starts at (2, 0, 0) and the lower one
  // ends at (2, 4, 2).
  const std::pair<Vector3d, Vector3d> cases[] = {
      {{4, 4, 2}, {2, 0, 0}}, {{1, 3, 3}, {0, 1.5, 0}}, {{1, 1, 2}, {0, 0, 1}}};
  for (const auto& [size, cut] : cases) {
    BoundingBox3D lower, upper;
    splitBoxAtLongestAxis({Vector3d::Zero(), size}, lower, upper);
    EXPECT_EQ(upper.min, cut);
    EXPECT_EQ(lower.max, size - cut);
  }
}

TEST(LodScene, NeedsASceneAndAFormatWithAWriter) {
  TileOutputs layout;
  EXPECT_FALSE(writeLodScene({}, layout) || publishLodScene({}));
  // An empty format has a writer too. Names are not trimmed, so blanks around a known one make it
  // unknown.
  const std::pair<const char*, bool> cases[] = {
      {"", true}, {"3MX", true}, {"las", true}, {" LAS\n", false}, {"FAST ORTHO MOSAIC", false}};
  for (const auto& [format, hasWriter] : cases) {
    Tree tree;
    tree.put("Scene.Format", format);
    EXPECT_EQ(writeLodScene(tree, layout), hasWriter) << format;
    EXPECT_EQ(publishLodScene(tree), hasWriter) << format;
  }
}

TEST(LodScene, ReadsTheTilesThatHaveBothBoxes) {
  const std::string box =
      "<TileBoundingBox><minx>1</minx><miny>2</miny><minz>3</minz>"
      "<maxx>4</maxx><maxy>5</maxy><maxz>6</maxz></TileBoundingBox>";
  const std::string overlap = "<TileOverlapBoundingBox><minx>x</minx></TileOverlapBoundingBox>";
  // The first Tile lacks the overlap box, and Other has both boxes under the wrong name, which
  // leaves one tile.
  const auto tiles = readSceneTiles(
      *parseXml(concat("<Tiles><Tile>", box, "</Tile><Other>", box, overlap,
                       "</Other><Tile><Name> 瓦 </Name>", box, overlap, "</Tile></Tiles>")));
  ASSERT_EQ(tiles.size(), 1U);
  EXPECT_EQ(tiles[0].Name, L"瓦");
  EXPECT_EQ(tiles[0].BoundingBox.min, Vector3d(1, 2, 3));
  EXPECT_EQ(tiles[0].BoundingBox.max, Vector3d(4, 5, 6));
  // Text that is no number becomes NaN and does not cost the tile its place.
  EXPECT_TRUE(std::isnan(tiles[0].OverlapBoundingBox.min.x()));
}

}  // namespace
}  // namespace quiltmere::mvs
