#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "mvs/lodmesh/LodMeshWriterFactory.h"
#include "tests/faults/writes/FailingWrites.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/lod/SampleLodTree.h"

namespace quiltmere::mvs {
namespace {

/// A format whose tiles meet in one root index, with the places of its files in a production.
struct MergedFormat {
  const char* name;
  LodFormat format;
  const char* outputSRS;
  const char* rootIndex;
  std::string emptyRoot;
  /// Of a tile's nodes, for the tile "Second".
  const char* nodeFolder;
  /// Where the root index links the tile "Second".
  const char* tileLink;
};

void PrintTo(const MergedFormat& format, std::ostream* out) { *out << format.name; }

const std::string kEmptyTileset = R"({"asset":{"version":"1.0"},"geometricError":500,)"
                                  R"("root":{"geometricError":500,"refine":"ADD","children":[]}})";

const MergedFormat kMergedFormats[] = {
    {"ThreeMX", LodFormat::ThreeMX, "EPSG:32632", "Data/Production.3mxb",
     std::string("3MXBO\x28\0\0\0", 9) + R"({"version": 1,"nodes":[],"resources":[]})",
     "Data/Second", "Data/Second/Second.3mxb"},
    {"Tiles", LodFormat::Cesium, "EPSG:4978", "3dtiles.json", kEmptyTileset, "Second",
     "Second/Second.json"},
    {"GlobalTiles", LodFormat::GlobalCesium, "EPSG:4978", "3dtiles.json", kEmptyTileset, "Tile",
     "Second.json"},
    {"S3M", LodFormat::S3M, "EPSG:32632", "3dtiles.scp", R"({"tiles":[]})", "Second",
     "Second/Second.s3mb"}};

/// A production folder whose root index holds the tile "First", and the tile "Second" written
/// but not yet entered.
class Production {
 public:
  Production(const MergedFormat& format, const Path& folder)
      : format_(format),
        folder_(folder),
        settings_(test::SampleLodTree::Settings(format.format, format.outputSRS)) {
    if (format.format == LodFormat::ThreeMX) {
      // The 3MX writer keeps the meshes as they are.
      settings_.meshENUOrigin.reset();
      settings_.treeSRS = settings_.outputSRS = "";
      settings_.origin.setZero();
    }
    settings_.outputPath = folder / "Production";
    test::writeBytes(RootIndex(), format.emptyRoot);
    const RefPtr<LodMeshWriter> first = MakeWriter(L"First");
    if (!first || !sample_.Write(*first, NodeFolder(L"First"), L"First")) {
      throw std::runtime_error("the first tile cannot be written");
    }
    WriteSecond();
  }

  /// Writes the nodes of the tile "Second" with a new writer, as an engine does each time it
  /// takes on the tile.
  void WriteSecond() {
    second_ = MakeWriter(L"Second");
    if (!second_ || !sample_.WriteNodes(*second_, NodeFolder(L"Second"), L"Second")) {
      throw std::runtime_error("the second tile cannot be written");
    }
  }

  bool EnterSecond() { return second_->EndTree(&sample_.tree); }
  Path RootIndex() const { return folder_ / format_.rootIndex; }
  Path SecondTileLink() const { return folder_ / format_.tileLink; }

 private:
  RefPtr<LodMeshWriter> MakeWriter(const std::wstring& tileName) {
    settings_.tileName = tileName;
    RefPtr<LodMeshWriter> writer = createLodMeshWriter(settings_, LockType::FileLock);
    if (writer) writer->SetOutputFolder(NodeFolder(L"Tile"));
    return writer;
  }

  Path NodeFolder(const std::wstring& tileName) const {
    if (format_.format == LodFormat::GlobalCesium) return folder_ / "Tile";
    if (format_.format == LodFormat::ThreeMX) return folder_ / "Data" / toPath(tileName);
    return folder_ / toPath(tileName);
  }

  const MergedFormat& format_;
  Path folder_;
  LodMeshWriterSettings settings_;
  /// A single node, since the tile is written again for each file operation.
  test::SampleLodTree sample_{0};
  RefPtr<LodMeshWriter> second_;
};

class EnteringATile : public testing::TestWithParam<MergedFormat> {
 protected:
  test::LogCapture log_;
  test::TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(Formats, EnteringATile, testing::ValuesIn(kMergedFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EnteringATile, LeavesTheRootIndexOldOrNewWhicheverOperationFails) {
  std::string withoutSecond;
  std::string withSecond;
  {
    Production production(GetParam(), folder_ / "unfailing");
    withoutSecond = test::readBytes(production.RootIndex());
    ASSERT_TRUE(production.EnterSecond()) << log_.Text();
    withSecond = test::readBytes(production.RootIndex());
    ASSERT_NE(withSecond, withoutSecond);
  }

  test::failEachFileOperationInTurn([&](std::uint64_t n) {
    const Path folder = folder_ / std::to_string(n);
    Production production(GetParam(), folder);
    bool entered = false;
    bool reached = false;
    {
      const test::FailingFileOperation failing(n);
      entered = production.EnterSecond();
      reached = failing.Reached();
    }
    const std::string root = test::readBytes(production.RootIndex());
    if (root == withSecond) {
      EXPECT_TRUE(boost::filesystem::exists(production.SecondTileLink()))
          << "the root index links a file that is not there";
    }
    if (entered) {
      EXPECT_EQ(root, withSecond) << "the entry reported success";
    } else {
      EXPECT_TRUE(root == withoutSecond || root == withSecond)
          << "the root index is neither the old one nor the new one";
      production.WriteSecond();
      EXPECT_TRUE(production.EnterSecond()) << log_.Text();
      EXPECT_EQ(test::readBytes(production.RootIndex()), withSecond);
    }
    log_.Take();
    boost::filesystem::remove_all(folder);
    return reached;
  });
}

}  // namespace
}  // namespace quiltmere::mvs
