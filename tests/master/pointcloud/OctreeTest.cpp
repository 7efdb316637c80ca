/*
 * Builds level-of-detail trees from chosen points, reads the written tiles back through OSG and
 * checks their vertices, draw state and file names. `Build` fills the scan that `SetUp` adds and
 * writes the tiles; `PointsByDepth` then walks them from root.osgb, following the file names
 * stored in the tiles. `Build` replaces positions but not colours, which have to be set before it.
 */
#include <map>
#include <random>
#include <set>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>

#include "foundation/platform/FileSystem.h"
#include "tests/master/pointcloud/ImportFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace quiltmere::master {
namespace {

using testing::ElementsAre;
using PointSet = std::multiset<osg::Vec3f>;

const osg::Geometry& geometryOf(const osg::Node& node) {
  const osg::Node* geode = node.asGeode() ? &node : node.asGroup()->getChild(0);
  return *geode->asGeode()->getDrawable(0)->asGeometry();
}

class OctreeTest : public ImportFixture {
 protected:
  void Build(const std::vector<Eigen::Vector3d>& positions) {
    scanOf(*cloud_).GetPoints().positions = positions;
    cloud_->SetBoundingBox(scanOf(*cloud_).GetBoundingBox());
    ASSERT_TRUE(cloud_->BuildLod()) << log_.Take();
  }

  osg::ref_ptr<osg::Node> Read(const std::string& name) {
    auto node = osgDB::readRefNodeFile((lodFolder_ / name).string());
    if (!node) throw std::runtime_error("cannot read " + name);
    return node;
  }

  /// Pages in everything below `node`, as a viewer would.
  void Collect(const osg::Node& node, int depth, std::map<int, PointSet>& byDepth) {
    // A tile holds its own points as child 0 and names the file of the finer level as child 1.
    // Plain groups just hold sibling tiles and do not count as a depth.
    const auto* lod = dynamic_cast<const osg::PagedLOD*>(&node);
    if (!lod && !node.asGeode()) {
      const osg::Group& group = *node.asGroup();
      for (unsigned i = 0; i < group.getNumChildren(); ++i)
        Collect(*group.getChild(i), depth, byDepth);
      return;
    }
    const auto& vertices = dynamic_cast<const osg::Vec3Array&>(*geometryOf(node).getVertexArray());
    byDepth[depth].insert(vertices.begin(), vertices.end());
    // The node that `Read` returns lives until the whole call is over, so the reference stays
    // valid during the recursion.
    if (lod) Collect(*Read(lod->getFileName(1)), depth + 1, byDepth);
  }

  std::map<int, PointSet> PointsByDepth() {
    std::map<int, PointSet> byDepth;
    Collect(*Read("root.osgb"), 0, byDepth);
    return byDepth;
  }

  void SetUp() override { cloud_->GetScans().push_back(core::PointCloudScan::Create()); }

  // Declared before `lodFolder_`, which needs its GUID: members are initialised in the order of
  // declaration.
  RefPtr<PointCloud> cloud_ = PointCloud::Create(clouds_.get());
  const Path lodFolder_ = folder_ / "project/Project/Intermediate/PointClouds/PointCloudLod" /
                          toPath(cloud_->GetGUID());
};

TEST_F(OctreeTest, ShowsAtTheLastDepthEveryPointOfACellWithAtLeastThree) {
  // The cube has an edge of 32, so the cells are those of the unit grid. No point is on a face.
  std::vector<Eigen::Vector3d> positions = {{0, 0, 0}, {32, 32, 32}};
  std::map<std::array<int, 3>, std::vector<osg::Vec3f>> cells;
  std::mt19937 random;
  // Yields odd multiples of 1/128, such as 1.0078125 for the lowest draw from 1: never a whole
  // number, and exact as a float, so points can be compared with ==.
  const auto draw = [&](int from, int to) {
    return from + (random() % ((to - from) * 64) + 0.5F) / 64;
  };
  for (int i = 0; i < 6000; ++i) {
    // Two layers of 30 by 30 cells make 1800 for 6000 points, 3.3 on average, so some cells stay
    // below three.
    const osg::Vec3f point(draw(1, 31), draw(1, 31), draw(15, 17));
    positions.emplace_back(point.x(), point.y(), point.z());
    cells[{int(point.x()), int(point.y()), int(point.z())}].push_back(point);
  }
  PointSet expected;
  for (const auto& [cell, points] : cells) {
    if (points.size() >= 3) expected.insert(points.begin(), points.end());
  }
  Build(positions);
  auto byDepth = PointsByDepth();
  EXPECT_EQ(byDepth.size(), 6U);
  EXPECT_EQ(byDepth[0].size(), 188U);
  EXPECT_LT(expected.size(), 6000U);
  EXPECT_TRUE(byDepth[5] == expected);
}

TEST_F(OctreeTest, ShowsPointsOnSharedAndOuterFacesExactlyOnce) {
  // As floats, both ends lie just outside the box.
  std::vector<Eigen::Vector3d> positions;
  // Three copies of each reach the three points a cell needs; those at 0 lie on the plane between
  // the halves. A multiset counts copies, so a point shown twice fails as well.
  for (const double x : {-0.1, 0.0, 0.1}) positions.insert(positions.end(), 3, {x, 0, 0});
  Build(positions);
  PointSet expected;
  for (const Eigen::Vector3d& position : positions) expected.emplace(position.x(), 0, 0);
  EXPECT_TRUE(PointsByDepth()[5] == expected);
}

TEST_F(OctreeTest, HandsOverByScreenSizeAndDrawsColouredOrWhitePoints) {
  Build({{0, 0, 0}, {1600, 800, 100}, {1600, 800, 100}, {1600, 800, 100}});
  EXPECT_THAT(test::namesIn(lodFolder_),
              ElementsAre("0_0.osgb", "0_0_0.osgb", "0_0_0_0.osgb", "0_0_0_0_0.osgb",
                          "0_0_0_0_0_0.osgb", "root.osgb"));
  for (const char* name : {"root.osgb", "0_0_0.osgb"}) {
    const auto node = Read(name);
    const auto& lod = dynamic_cast<const osg::PagedLOD&>(*node);
    EXPECT_EQ(lod.getRangeMode(), osg::LOD::PIXEL_SIZE_ON_SCREEN);
    EXPECT_FLOAT_EQ(lod.getMaxRange(0), 50 * std::sqrt(3));
    // The finer level takes over at the very size where the coarse one ends, so neither is missing
    // in between.
    EXPECT_EQ(lod.getRangeList().at(1), std::make_pair(lod.getMaxRange(0), 1e30F));
  }
  const auto white = Read("root.osgb");
  EXPECT_EQ(white->getBound().center(), osg::Vec3f(800, 400, 50));
  EXPECT_FLOAT_EQ(white->getBound().radius(), 800 * std::sqrt(3));
  EXPECT_EQ(geometryOf(*white).getColorArray(), nullptr);
  EXPECT_NE(geometryOf(*white).getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), nullptr);

  cloud_->SetHasColor(true);
  scanOf(*cloud_).GetPoints().colors.assign(3, {255, 51, 0});
  Build({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  // Halving the box leaves at most two of these points together, so there is no finer level, and
  // the five finer tiles of the first build must be gone.
  EXPECT_THAT(test::namesIn(lodFolder_), ElementsAre("root.osgb"));
  const auto colored = Read("root.osgb");
  const auto& colors = dynamic_cast<const osg::Vec4Array&>(*geometryOf(*colored).getColorArray());
  EXPECT_EQ(colors.at(0), osg::Vec4f(1, 0.2F, 0, 1));
  EXPECT_EQ(geometryOf(*colored).getStateSet()->getAttribute(osg::StateAttribute::MATERIAL),
            nullptr);
}

TEST_F(OctreeTest, ReportsAFullDiskAndRemovesNothingForAnUnsafeGuid) {
  Build({{0, 0, 0}, {1, 1, 1}});
  {
    const test::FileSizeLimit fullDisk(50);
    EXPECT_FALSE(cloud_->BuildLod());
    EXPECT_THAT(log_.Take(), testing::HasSubstr("Write lod nodes failed"));
    EXPECT_FALSE(pathExists(cloud_->GetLodPath()));
  }
  ASSERT_TRUE(cloud_->SavePoints());
  Tree node;
  // With this name the tile folder would be PointClouds itself, which also holds the point data;
  // clearing it for a build would delete the points just saved.
  node.put("GUID", "..");
  readMasterPointCloud(node, *cloud_);
  EXPECT_FALSE(cloud_->BuildLod());
  EXPECT_EQ(test::namesIn(cloud_->GetPointDataDir()).size(), 1U);
}

}  // namespace
}  // namespace quiltmere::master
