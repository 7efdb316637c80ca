/*
 * Checks how reconstructions and their parts pass between property trees in Boost's INFO format
 * and objects. The usual path is text, `parse`, `readTree` into a fresh Reconstruction and
 * `writeTree` into a new tree, which is then compared in print or looked up key by key. Comparing
 * two printed trees makes the line breaks and indentation of the input irrelevant, while names,
 * values and their order still count. The tests cover a full document, one with gaps and unusable
 * values, and the options of production types 1 to 5.
 */
#include <sstream>

#include <boost/property_tree/info_parser.hpp>
#include <gtest/gtest.h>

#include "master/reconstruction/Reconstruction.h"

namespace quiltmere::master {
namespace {

Tree parse(const std::string& text) {
  std::istringstream in(text);
  Tree tree;
  // Malformed text makes read_info throw, so a slip in a test's document ends that test instead of
  // leaving half a tree.
  read_info(in, tree);
  return tree;
}

std::string print(const Tree& tree) {
  std::ostringstream out;
  write_info(out, tree);
  return out.str();
}

RefPtr<Reconstruction> read(const std::string& text) {
  RefPtr<Reconstruction> reconstruction = new Reconstruction(L"", nullptr);
  // ASSERT_TRUE would not compile here, because it returns without a value. After a failed read
  // the test is marked as failed but goes on with whatever was read.
  EXPECT_TRUE(readTree(parse(text), *reconstruction));
  return reconstruction;
}

Tree written(const Reconstruction& reconstruction) {
  Tree tree;
  writeTree(tree, reconstruction);
  return tree;
}

TEST(ReconstructionDocument, KeepsEveryKeyInOrder) {
  const std::string box = " { MinX 1 MinY 2 MinZ 3 MaxX 4 MaxY 5 MaxZ 6 }\n";
  const std::string ring = " { ExternalRing { LinearRing2D { Points { X 1 Y 2 } } } }\n";
  const std::string tile =
      "Tile { ID 3 Name T Description d GUID g LastModifiedTime 2020-01-02T03:04:05 TileBox" + box +
      "OverlapBox" + box + R"(
      Completed true LastUpdateTime noon RunHost h RefAffected 2 JobId j OriginalJobId o
      JobFeedbackPath j.fb JobPriority 2 GeomDirty true ImagePathUpdateTime 2020-01-02T03:04:06 })";
  // The values differ from the defaults that the next test shows, such as MaxTextureSize 1024
  // against 4096, so a key that is skipped on reading comes out changed. The region's
  // LastUpdateTime of 5000000000 lies above 2^32 = 4294967296 and must not pass through a 32-bit
  // integer. TileName occurs twice because repeated keys must all be kept.
  const std::string text = R"(ID 1 Name R Alias a Description d GUID g SRS EPSG:32632
      ReconstructionConstraints { ReconstructionConstraint {
        ID 2 Name C Alias a Description d GUID g Resolution 0.5 ConstraintPolygons {
          ConstraintPolygon { ExternalRing { LinearRing3D { Points { X 1 Y 2 Z 3 } } } } } } }
      ROI)" + box + R"(CreatedTime 2020-01-02T03:04:07 LastModifiedTime 2020-01-02T03:04:08
      Tiling { TileSize 50 Origin { x 1 y 2 z 3 } OverlapRatio 0.25 EstimateMaximumMemoryUsage 7
        Mode CubicGrid OriMode Custom }
      Tiles { )" + tile + R"( }
      ReconstructionOptions { HoleFillingMode AllHoles GeometryPrecisionMode High ResolutionLimit 1
        SimplificationTolerance 2 SimplificationToleranceUsePixel false CompressTempEnable true
        MetaDataStyle 3 MaxTextureSize 1024 ConstraintForcePressFlag true VisibleTest true }
      RetouchRegions { Region { RegionMode 2 RegionStatus 3 GeometryStyle 4 Name n RegionDirName r
        Description d LastUpdateTime 5000000000 TileName A TileName B } }
      TileMemSize 7 FitPhotosPolygon)" +
                           ring + "Smart_BBox" + box + R"(ReportDirty false
      Production { ID 4 Name P Description d GUID g CreatedTime 2020-01-02T03:04:09 DataType 7
        ProductionPath p ROI)" +
                           box + R"(SRSOrigin { x 1 y 2 z 3 } Options { Free form }
        ProductionSrs EPSG:4326 OptionType 2 ProductionOption { FBKVersion v MaxImageSize 1 }
        tiles { )" + tile + R"( } IsDefaultProduction false TextureQuality 70 }
      Restriction { Polygon)" +
                           ring + R"(ID 5 Name S Description d GUID g }
      CachePath c ImageCachePath i DownsampingMipMap 1 DownsampingMipMap_Texture 2)";
  EXPECT_EQ(print(written(*read(text))), print(parse(text)));
}

TEST(ReconstructionDocument, MissingAndBadValuesGiveTheDefaults) {
  // `read` expects readTree to succeed, so none of these values may fail the load. Mode names are
  // matched with their case: `planargrid` becomes NoTiling.
  const Tree tree = written(*read(R"(SRS nonsense Tiling { Mode planargrid }
      Tiles { Tile { JobPriority 5 JobId "" } Other { } }
      ReconstructionOptions { GeometryPrecisionMode Best MaxTextureSize big }
      RetouchRegions { Region { RegionMode 2 } }
      Production { ProductionSrs nonsense OptionType 9 })"));
  const std::pair<const char*, const char*> expected[] = {
      {"SRS", ""},
      {"Tiling.Mode", "NoTiling"},
      {"Tiles.Tile.JobPriority", "1"},
      {"Tiles.Tile.JobId", "absent"},
      {"ReconstructionOptions.GeometryPrecisionMode", "Extra"},
      {"ReconstructionOptions.MaxTextureSize", "4096"},
      {"RetouchRegions.Region.RegionStatus", "0"},
      {"RetouchRegions.Region.GeometryStyle", "1"},
      {"Production.ProductionSrs", "absent"},
      {"Production.OptionType", "absent"},
      {"Production.Options", "absent"},
      {"CachePath", "absent"}};
  // The fallback `absent` tells a key that is not written from one written with empty data: the
  // bad SRS comes out empty, the bad ProductionSrs not at all.
  for (const auto& [key, value] : expected) EXPECT_EQ(tree.get(key, "absent"), value) << key;
}

TEST(ProductionOption, EveryTypeSurvivesTheDocumentAndGivesItsTaskKeys) {
  const std::string raster =
      "MaxImageSize 1 SamplingDistance 2 MergeImage true HasDsm false "
      "DsmDefaultData 3 HasDom false UnTexturedColor { Red 4 Green 5 Blue 255 }";
  // `stored` is the option's block in the document, `task` what WriteTaskOptions makes of it. Type
  // 1 renames its three point keys, turns PointSamplingUnit 1 into PointCloudIsPixelUnit false and
  // leaves out MaxImageSize, as type 5 does too.
  const struct {
    int type;
    std::string stored, task;
    int defaultSize;
  } cases[] = {{1, "PointSampling 2 PointSamplingUnit 1 IsCompression true MaxImageSize 1",
                "PointCloudSampling 2 PointCloudCompressed true PointCloudIsPixelUnit false", 8192},
               {2, "FBKVersion v MaxImageSize 1", "FBXVersion v MaxImageSize 1", 4096},
               {3, raster, raster, 4096},
               {4, "MaxImageSize 1", "MaxImageSize 1", 4096},
               {5, "GeometryErrorFactor 2 MaxImageSize 1", "GeometryErrorFactor 2", 4096}};
  for (const auto& c : cases) {
    // The brace stays open, so that it can be closed at once or after an option block.
    const std::string start = concat("Production { OptionType ", c.type);
    const auto reconstruction = read(start + " ProductionOption { " + c.stored + " } }");
    EXPECT_EQ(print(written(*reconstruction).get_child("Production.ProductionOption")),
              print(parse(c.stored)));
    Tree task;
    reconstruction->GetProductions()[0]->option->WriteTaskOptions(task);
    EXPECT_EQ(print(task), print(parse(c.task)));
    // With no ProductionOption block, the option must still be made from OptionType alone, with
    // that type's default size.
    EXPECT_EQ(read(start + " }")->GetProductions()[0]->option->maxImageSize, c.defaultSize);
  }
}

}  // namespace
}  // namespace quiltmere::master
