/*
 * Checks the task tree that BuildTaskProperty fills for block A: first from a new block, then from
 * changed options, then from a configuration read out of a tree. The tests take the TaskDefinition
 * subtree from Definition, and mostly flatten one part of it with Section, so that keys, values
 * and their order are compared in a single string. The options belong to the block, so a change
 * lasts for the later calls in the same test, while the configuration is passed in anew for each
 * call.
 */
#include "foundation/platform/Host.h"
#include "master/project/ATConfig.h"
#include "tests/master/project/ProjectFixture.h"

namespace quiltmere::master {
namespace {

class BlockTask : public ProjectFixture {
 protected:
  Tree Definition(const ATConfig& config = loadATConfig()) const {
    Tree tree;
    EXPECT_TRUE(Block().BuildTaskProperty(tree, config));
    return tree.get_child("TaskDefinition");
  }

  /// The children of a section, as "key=value" in their order.
  static std::string Section(const Tree& definition, const std::string& name) {
    std::string text;
    // Keeps the stored order and repeated keys, so two photo groups come out as "PhotoGroupId=3
    // PhotoGroupId=1". A missing section makes get_child throw.
    for (const auto& [key, child] : definition.get_child("Project.AAT." + name)) {
      text += (text.empty() ? "" : " ") + key + "=" + child.data();
    }
    return text;
  }
};

TEST_F(BlockTask, DescribesANewBlockWithTheShippedConfiguration) {
  EXPECT_TRUE(pathExists(getModuleDirectory() / "resources/ATConfig.xml"));
  const Tree task = Definition();
  EXPECT_EQ(task.get("JobDefinition.<xmlattr>.Version", ""), "1.0");
  EXPECT_EQ(task.get("Project.ProductVersion", ""), "Major:5 Minor:0 Build:20200417");
  EXPECT_EQ(task.get("Project.AAT.Name", ""), "A");
  EXPECT_EQ(task.get("Project.AAT.ProjectPath", ""), file_.string());
  EXPECT_EQ(Section(task, "FeatureOption"),
            "FeatureDescriber=32 KeyPointNum=10000 DimenThreshold=3600 KeyPointDense=Normal "
            "Downsampling=1 Compress=0");
  EXPECT_EQ(Section(task, "MatchTaskOption"), "PairsPerTask=8192 PairSelectionsMode=0");
  EXPECT_EQ(Section(task, "MatchOption"), "MatchType=5");
  EXPECT_EQ(Section(task, "SfMOption"),
            "UsedMotionPrior=false PositioningMode=Vertical StructuresFilter=false "
            "EqualizeColor=true AdjustFocalLen=ADJUST AdjustPrincipalPoint=ADJUST "
            "AdjustRadial=ADJUST AdjustTangential=ADJUST AdjustAspect=KEEP AdjustSkew=KEEP "
            "AdjustRotation=COMPUTE AdjustCenter=COMPUTE AdjustTiePoint=COMPUTE OriginDataType=0");
}

TEST_F(BlockTask, FollowsTheOptions) {
  ATOptions& options = *Block().GetATOptions();
  options.SetTextureIntensity(false);
  options.SetDenseLevel(ATOptions::DenseLevel::High);
  options.SetOriginDataType(ATOptions::OriginDataType::Sequence);
  options.SetPairsPerTaskMode(ATOptions::PairsPerTaskMode::Unlimited);
  options.SetMaxViewingDistance(2.5);
  options.SetPositionMode(ATOptions::PositionMode::AdjustFromGPS);
  options.SetPhotoGroupIds({3, 1});
  Tree task = Definition();
  EXPECT_EQ(task.get("Project.AAT.BlockType", ""), "3");
  EXPECT_EQ(Section(task, "FeatureOption"),
            "FeatureDescriber=1 KeyPointNum=20000 DimenThreshold=3600 KeyPointDense=High "
            "Downsampling=1 Compress=0");
  EXPECT_EQ(Section(task, "MatchTaskOption"),
            "PairsPerTask=2147483647 PairSelectionsMode=0 MaxViewDistance=2.5 NeighborNum=10");
  EXPECT_EQ(Section(task, "MatchOption"), "MatchType=4");
  EXPECT_EQ(task.get("Project.AAT.SfMOption.PositioningMode", ""), "AdjustFromGPS");
  EXPECT_THAT(Section(task, "SfMOption"), testing::EndsWith("PhotoGroupId=3 PhotoGroupId=1"));

  // The options set above still hold. With the level 2, KeyPointNum, DimenThreshold and
  // KeyPointDense are absent, and MatchTaskOption ends at MaxViewDistance without the
  // NeighborNum=10 seen before.
  options.SetDenseLevel(static_cast<ATOptions::DenseLevel>(2));
  task = Definition();
  EXPECT_EQ(Section(task, "FeatureOption"), "FeatureDescriber=1 Downsampling=1 Compress=0");
  EXPECT_THAT(Section(task, "MatchTaskOption"), testing::EndsWith("MaxViewDistance=2.5"));

  Block().SetATOptions(nullptr);
  EXPECT_FALSE(Block().BuildTaskProperty(task));
}

TEST_F(BlockTask, AConfigurationOverridesTheOptionsOnlyWhileItIsUsed) {
  Tree node;
  node.put("KeyPointNum", 10001);
  node.put("DimenThreshold", 900);
  node.put("FeatureDescriber", "unreadable");
  ATConfig config;
  readATConfig(node, config);
  // Without "used" the values in the node have no effect: the whole tree equals the one from the
  // shipped configuration.
  EXPECT_EQ(Definition(config), Definition());

  node.put("used", 1);
  readATConfig(node, config);
  // With intensity off the descriptor was 1 in the test before; with the unreadable
  // FeatureDescriber the result is 32 instead. KeyPointNum 10001 is one above the 10000 that goes
  // with Normal, and gives High.
  Block().GetATOptions()->SetTextureIntensity(false);
  EXPECT_EQ(Section(Definition(config), "FeatureOption"),
            "FeatureDescriber=32 KeyPointNum=10001 DimenThreshold=900 KeyPointDense=High "
            "Downsampling=1 Compress=0");
  // Building the task also writes the level back into the block's options.
  EXPECT_EQ(Block().GetATOptions()->GetDenseLevel(), ATOptions::DenseLevel::High);
}

}  // namespace
}  // namespace quiltmere::master
